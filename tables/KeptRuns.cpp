#include "KeptRuns.h"

#include "KeptRunsReading.h"
#include "LineSource.h"
#include "RunRows.h"
#include "Summary.h"
#include "Table.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace zirpax::tables {

namespace {

// The first line, and from the second form on the form: a change of what a kept file
// holds raises it, and a file of another form is refused, not misread.
constexpr std::string_view Mark = "# zirpax-batch kept runs";
constexpr std::string_view FormPrefix = ", form ";
constexpr std::uint64_t Form = 4; // rows with their point; a checksum closes each run
constexpr std::string_view KeptVersionPrefix = "# version ";
constexpr std::string_view CommandPrefix = "# command ";
constexpr std::string_view SeedPrefix = "# seed ";
// A kill loses at most the runs of this long.
constexpr auto FlushEvery = std::chrono::milliseconds(200);

std::string KindOf(mode_t mode)
{
    return S_ISLNK(mode)    ? "a symbolic link"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "something else";
}

EResumeError NotRegular(const std::string& path, mode_t mode)
{
    return EResumeError(path + " is " + KindOf(mode) +
                        ", not a regular file: zirpax-batch keeps this command's runs under that "
                        "name; remove it, or give the first output another name");
}

EResumeError Busy(const std::string& path)
{
    return EResumeError("the runs kept in " + path +
                        " are held by another zirpax-batch command at work on them now: let it "
                        "end first, or give the first output another name");
}

// Opens the kept file for reading without following a link and without waiting on a
// FIFO; -1 when there is none, or none this process may read. A name that is not a
// regular file is refused from what lstat says, before any open.
int OpenKept(const std::string& path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0)
        return -1;
    if (!S_ISREG(info.st_mode))
        throw NotRegular(path, info.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // Swapped for something else between the two looks.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw NotRegular(path, info.st_mode);
    }
    return fd;
}

// The lines of a kept file, as far as they can be read: a file cut off by a kill ends
// wherever its last flush left it, and that is no fault. None where there is no file.
std::unique_ptr<TLineSource> KeptLines(const std::string& path)
{
    const int fd = OpenKept(path);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TLineSource>(FileBytes(fd, path, false), path,
                                         TLineSource::TMode::Lenient);
}

struct THeader
{
    std::uint64_t Form = 1;
    std::string Version;
    std::string Command;
    std::uint64_t Seed = 0;
};

std::optional<THeader> ReadHeader(TLineSource& lines)
{
    std::array<std::string, 4> head;
    for (std::string& line : head) {
        std::string_view read;
        if (!lines.Next(read))
            return std::nullopt; // cut off while it was being written: nothing kept
        line = read;
    }
    const auto value = [](const std::string& line, std::string_view prefix) {
        return line.starts_with(prefix) ? std::optional(line.substr(prefix.size())) : std::nullopt;
    };
    THeader header;
    const auto form = value(head[0], std::string(Mark) + std::string(FormPrefix));
    if (head[0] != Mark && !(form && Canonical(*form, header.Form)))
        return std::nullopt;
    const auto version = value(head[1], KeptVersionPrefix);
    const auto command = value(head[2], CommandPrefix);
    const auto seed = value(head[3], SeedPrefix);
    if (!version || !command || !seed || !Canonical(*seed, header.Seed))
        return std::nullopt;
    header.Version = *version;
    header.Command = *command;
    return header;
}

} // namespace

TKeptRuns::TKeptRuns(std::string path, std::string identity,
                     std::optional<experiment::TCadence> rows, bool outcomes,
                     const std::atomic<bool>* stop)
    : FilePath(std::move(path)), Identity(std::move(identity)), Rows(rows), Outcomes(outcomes),
      Stop(stop)
{
}

TKeptRuns::~TKeptRuns()
{
    Close();
    if (KeptLock >= 0)
        ::close(KeptLock);
    if (FreshLock >= 0)
        ::close(FreshLock);
}

void TKeptRuns::Claim()
{
    if (FreshLock >= 0)
        return;
    // First the fresh file's name, which every command takes before the kept file's:
    // of two commands at once one holds it, or the other has already put it in the
    // kept file's place, still locked.
    const std::string fresh = Fresh();
    struct stat info
    {
    };
    if (::lstat(fresh.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw NotRegular(fresh, info.st_mode);
    const int fd = ::open(fresh.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot keep the runs in " + fresh + ": " + std::strerror(errno));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw NotRegular(fresh, info.st_mode);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        throw Busy(FilePath);
    }
    FreshLock = fd;
    try {
        KeptLock = OpenKept(FilePath);
        if (KeptLock >= 0 && ::flock(KeptLock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            throw Busy(FilePath);
        // A fresh file made just now is left as it is: a truncation, even of an empty
        // file, makes ext4 write out all the file is given before its last close (its
        // guard for files rewritten in place), and the removal at the end then waits
        // for the disk, milliseconds a mebibyte.
        if ((::fstat(FreshLock, &info) != 0 || info.st_size > 0) && ::ftruncate(FreshLock, 0) != 0)
            throw std::runtime_error("cannot keep the runs in " + fresh + ": " +
                                     std::strerror(errno));
    } catch (...) {
        Close();
        ::close(FreshLock);
        FreshLock = -1;
        throw;
    }
}

void TKeptRuns::Look() const
{
    for (const std::string& path : {Fresh(), FilePath}) {
        const int fd = OpenKept(path);
        if (fd < 0)
            continue;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            throw Busy(FilePath);
    }
}

std::optional<std::uint64_t> TKeptRuns::KeptSeed() const
{
    const std::unique_ptr<TLineSource> lines = KeptLines(FilePath);
    const std::optional<THeader> header = lines ? ReadHeader(*lines) : std::nullopt;
    if (!header)
        return std::nullopt;
    if (header->Version != Version())
        throw EResumeError("--resume: the runs kept in " + FilePath +
                           " were played by zirpax-batch " + header->Version + ", " +
                           OtherVersion(header->Version) +
                           ": run the command without --resume to start it anew, or finish "
                           "it with the version that began it");
    if (header->Form != Form)
        throw EResumeError("--resume: the runs kept in " + FilePath + " are kept in form " +
                           std::to_string(header->Form) + ", this zirpax-batch reads form " +
                           std::to_string(Form) +
                           " only: run the command without --resume to start it anew");
    if (header->Command != Identity)
        throw EResumeError("--resume: the runs kept in " + FilePath + " are of another command (" +
                           header->Command + "): run this one without --resume to start it anew");
    return header->Seed;
}

std::uint64_t TKeptRuns::Start(std::uint64_t seed, bool resume, std::uint64_t first,
                               std::uint64_t end,
                               const std::function<void(const experiment::TRunResult&)>& replay,
                               const experiment::TExperiment& e)
{
    Claim();
    File = std::make_unique<TGzipWriter>(::fcntl(FreshLock, F_DUPFD_CLOEXEC, 0), false);
    if (!File->Opened())
        throw std::runtime_error("cannot keep the runs in " + Fresh() + ": " +
                                 std::strerror(errno));
    Write(std::string(Mark) + std::string(FormPrefix) + std::to_string(Form) + "\n" +
          std::string(KeptVersionPrefix) + std::string(Version()) + "\n" +
          std::string(CommandPrefix) + Identity + "\n" + std::string(SeedPrefix) +
          std::to_string(seed) + "\n");
    const std::uint64_t replayed =
        resume ? Read(first, end, e,
                      [&](const experiment::TRunResult& result, const std::string& record) {
                          Write(record);
                          replay(result);
                      })
               : 0;
    // The runs copied are on the disk before their fresh file takes the old one's place.
    // With none, there is nothing a crash could lose (a kept file cut short is read as
    // far as it goes), and a file never synced is freed at its removal without waiting
    // for the disk: a short command neither syncs nor waits on it.
    if (replayed > 0)
        Flush();
    else
        LastFlush = std::chrono::steady_clock::now();
    if (std::rename(Fresh().c_str(), FilePath.c_str()) != 0)
        throw std::runtime_error("cannot keep the runs in " + FilePath + ": " +
                                 std::strerror(errno));
    Placed = true;
    Syncer = std::make_unique<TEarlySync>(File->Descriptor());
    return replayed;
}

std::uint64_t TKeptRuns::Read(
    std::uint64_t first, std::uint64_t end, const experiment::TExperiment& e,
    const std::function<void(const experiment::TRunResult&, const std::string& record)>& run) const
{
    const std::unique_ptr<TLineSource> lines = KeptLines(FilePath);
    if (!lines || !ReadHeader(*lines))
        return 0;
    // A run counts only once its closing line is whole and its checksum holds.
    TKeptReading reading(*lines, e, Rows, Outcomes);
    std::uint64_t pair = first;
    for (; pair < end; ++pair) {
        if (Stop && Stop->load())
            throw std::runtime_error("interrupted while the kept runs were read");
        experiment::TRunResult result;
        std::string record;
        if (!reading.Next(pair, result, record))
            break;
        run(result, record);
    }
    return pair - first;
}

// The same reading as a resume does, with nothing written or replayed.
std::uint64_t TKeptRuns::Count(std::uint64_t first, std::uint64_t end,
                               const experiment::TExperiment& e) const
{
    return Read(first, end, e, [](const experiment::TRunResult&, const std::string&) {});
}

void TKeptRuns::Add(const experiment::TRunResult& result, const std::string& rows,
                    const std::optional<experiment::TRunOutcome>& outcome)
{
    std::string member;
    Pack(result, rows, outcome, member);
    AddPacked(member);
}

void TKeptRuns::Pack(const experiment::TRunResult& result, const std::string& rows,
                     const std::optional<experiment::TRunOutcome>& outcome, std::string& member,
                     std::string_view rowsMember) const
{
    const bool packed = Rows && !rows.empty() && !rowsMember.empty();
    // The thread's own, its room kept from run to run: no run allocates its record.
    thread_local std::string record;
    record.clear();
    if (Rows && !packed)
        record.append(rows);
    record.push_back('=');
    record.append(std::to_string(result.Pair));
    if (Outcomes && outcome)
        TSummaryRow{*outcome}.WriteCells(record);
    const std::uint32_t sum = packed ? Checksum(record, Checksum(rows)) : Checksum(record);
    record += ' ' + std::to_string(sum) + '\n';
    if (packed)
        member.append(rowsMember);
    AppendKeptMember(record, member);
}

void TKeptRuns::AddPacked(std::string_view member)
{
    WriteMember(member);
    if (Syncer && Syncer->Error() != 0)
        Fault(std::strerror(Syncer->Error()));
    // In the background: a sync waits for the disk, and the runs would wait behind it.
    if (std::chrono::steady_clock::now() - LastFlush >= FlushEvery) {
        if (Syncer)
            Syncer->Ask();
        else
            Flush();
        LastFlush = std::chrono::steady_clock::now();
    }
}

void TKeptRuns::Write(std::string_view text)
{
    std::string member;
    AppendKeptMember(text, member);
    WriteMember(member);
}

void TKeptRuns::WriteMember(std::string_view member)
{
    if (!File->WriteMember(member))
        Fault(File->SystemFault() ? std::strerror(File->SystemError() ? File->SystemError() : EIO)
                                  : File->Message());
}

void TKeptRuns::Flush()
{
    // Every member is written whole as it comes, zlib holding nothing back: on the disk
    // now, a kill after this loses nothing before.
    if (::fdatasync(File->Descriptor()) != 0)
        Fault(std::strerror(errno));
    LastFlush = std::chrono::steady_clock::now();
}

// What was flushed before stays whole: a kept file cut there is read up to its last
// whole run, and a fresh one not yet in place is dropped for the old one.
void TKeptRuns::Fault(const std::string& why)
{
    Faulted = true;
    Syncer.reset();
    File->Abandon();
    File.reset();
    throw std::runtime_error("cannot keep the runs in " + (Placed ? FilePath : Fresh()) + ": " +
                             why +
                             (Placed ? "; the runs kept before stay there for --resume" : ""));
}

void TKeptRuns::Close()
{
    Syncer.reset();
    if (File && !File->Close())
        Faulted = true;
    File.reset();
    // Only this process writes the fresh file while it holds the lock.
    if (FreshLock >= 0 && !Placed)
        ::unlink(Fresh().c_str());
    if (KeptLock >= 0 && Placed) {
        ::close(KeptLock);
        KeptLock = -1;
    }
}

void TKeptRuns::Remove()
{
    Close();
    if (Placed && !Faulted)
        ::unlink(FilePath.c_str());
}

} // namespace zirpax::tables
