#include "OutputFile.h"

#include "CutStreams.h"
#include "TemporaryFile.h"
#include "runtime/Quoted.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zirpax::tables {

namespace fs = std::filesystem;

namespace {

// An unnamed temporary file in $TMPDIR (else /tmp), gone with its last descriptor, so
// that nothing of it is left however the tool ends.
std::FILE* UnnamedTemporary()
{
    const char* folder = std::getenv("TMPDIR");
    const int fd =
        ::open(folder && *folder ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (std::FILE* file = ::fdopen(fd, "w+b"))
            return file;
        ::close(fd);
    }
    return std::tmpfile();
}

// How much a file written to a temporary may grow before it is synced in the
// background: the sync at the end then finds little left, instead of holding the whole
// file's write at the end of the command.
constexpr std::size_t WriteBackEvery = std::size_t{2} << 20;

bool GzipName(const std::string& name)
{
    return HasEnding(name, ".gz");
}

} // namespace

void TOutputFile::OpenStream()
{
    if (Kind == TKind::StandardOutput) {
        Stream = stdout;
        WatchStream(STDOUT_FILENO);
        return;
    }
    // A FIFO's open waits for a reader; a signal ends the wait (EINTR).
    const int fd = Kind == TKind::Descriptor
                       ? ::fcntl(HeldFd, F_DUPFD_CLOEXEC, 3)
                       : ::open(Name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open", errno);
    Stream = ::fdopen(fd, "wb");
    if (!Stream) {
        const int error = errno;
        ::close(fd);
        Fail("cannot open", error);
    }
    WatchStream(fd);
}

void TOutputFile::Open(bool spool)
{
    if (Streams()) {
        OpenStream();
        if (spool) {
            Destination = Stream;
            Stream = UnnamedTemporary();
            if (!Stream) {
                const int error = errno;
                Stream = Destination;
                Destination = nullptr;
                throw EOutputError(Option + ": cannot make an unnamed temporary file for " +
                                   Quoted(Name) + ": " + std::strerror(error));
            }
        }
        StartCompressor();
        return;
    }
    // Hidden, next to the name, so that the rename stays within one file system.
    const std::string folder = FolderOf(Target);
    RemoveStaleTemporaries(folder);
    const TTemporary temporary = MakeTemporary(folder, fs::path(Target).filename().string());
    if (temporary.Fd < 0)
        throw EOutputError(Option + ": cannot write " + Quoted(Name) +
                           ": no temporary file can be made in the folder " + Quoted(folder) +
                           " (" + std::strerror(errno) + ")");
    Temporary = temporary.Path;
    TemporaryLock = temporary.Fd;
    if (Existed) {
        // The old file's owner and group where the process may give them (the superuser
        // may; a user may give a group of its own), and its permissions after, as a
        // change of owner clears set-id bits.
        if (::fchown(TemporaryLock, Owner, Group) != 0)
            (void)!::fchown(TemporaryLock, static_cast<uid_t>(-1), Group);
    } else {
        // mkstemp makes it private; a new output gets what the user's umask allows.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        Mode = 0666 & ~mask;
    }
    ::fchmod(TemporaryLock, Mode);
    // The stream has a descriptor of its own: closing it keeps the lock.
    const int fd = ::fcntl(TemporaryLock, F_DUPFD_CLOEXEC, 3);
    Stream = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!Stream) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        Fail("cannot open", error);
    }
    // Large writes in few calls: the per-step table of many runs is big.
    std::setvbuf(Stream, nullptr, _IOFBF, 1 << 16);
    StartCompressor();
}

void TOutputFile::StartCompressor()
{
    if (!GzipName(Name))
        return;
    // zlib writes the gzip stream onto a second descriptor of the file, so that Finish
    // flushes and syncs the file itself once the stream is closed.
    Compressed = std::make_unique<TGzipWriter>(::dup(::fileno(Stream)), Streams());
    if (!Compressed->Opened()) {
        const int error = errno;
        Compressed.reset();
        Fail("cannot start gzip compression for", error);
    }
}

bool TOutputFile::WritesToTerminal() const
{
    return Stream && ::isatty(::fileno(Stream)) == 1;
}

std::optional<std::string> TOutputFile::Incomplete() const
{
    if (!Written || Kind == TKind::Replaced)
        return std::nullopt;
    return NamesStandardOutput ? std::string("standard output") : Quoted(Name);
}

void TOutputFile::Write(std::string_view text)
{
    if (!Stream)
        throw EOutputError(Option + ": " + Quoted(Name) + " is not open");
    if (text.empty())
        return;
    if (BeforeTerminalWrite)
        BeforeTerminalWrite();
    Written = Written || !Destination;
    errno = 0;
    if (Compressed) {
        if (!Compressed->Write(text))
            FailCompressing();
    } else if (std::fwrite(text.data(), 1, text.size(), Stream) != text.size()) {
        Fail("cannot write", errno);
    }
    // On a terminal every piece shows at once, so nothing else is drawn into its line.
    if (BeforeTerminalWrite && std::fflush(Stream) != 0)
        Fail("cannot write", errno);
    WriteBackEarly(text.size());
}

void TOutputFile::WriteBackEarly(std::size_t bytes)
{
    if (Kind != TKind::Replaced)
        return;
    SinceWriteBack += bytes;
    if (SinceWriteBack < WriteBackEvery)
        return;
    SinceWriteBack = 0;
    // What reached the file so far; Finish still syncs it all.
    if (!EarlySync)
        EarlySync = std::make_unique<TEarlySync>(TemporaryLock);
    EarlySync->Ask();
}

bool TOutputFile::Compresses() const
{
    return GzipName(Name);
}

void TOutputFile::WriteMember(std::string_view member)
{
    if (!Stream || !Compressed)
        throw EOutputError(Option + ": " + Quoted(Name) + " is not open for gzip members");
    if (member.empty())
        return;
    if (BeforeTerminalWrite)
        BeforeTerminalWrite();
    Written = Written || !Destination;
    if (!Compressed->WriteMember(member))
        FailCompressing();
    WriteBackEarly(member.size());
}

void TOutputFile::FailCompressing() const
{
    if (Compressed->SystemFault())
        Fail("cannot write", Compressed->SystemError());
    throw EOutputError(Option + ": gzip compression failed for " + Quoted(Name) + ": " +
                       Compressed->Message());
}

void TOutputFile::EndCompressed()
{
    if (!Compressed)
        return;
    const bool closed = Compressed->Close();
    const int error = Compressed->SystemError();
    Compressed.reset();
    if (!closed)
        Fail("cannot write", error);
}

void TOutputFile::SyncAhead()
{
    // A spooled stream is sent only in Finish.
    if (!Stream || Kind != TKind::Replaced || !EarlySync || Destination)
        return;
    EndCompressed();
    if (std::fflush(Stream) != 0 || std::ferror(Stream))
        return;
    EarlySync->AskWhole();
    SyncedAhead = true;
}

void TOutputFile::Finish()
{
    if (!Stream)
        return;
    EndCompressed();
    if (Destination)
        SendSpool();
    std::FILE* stream = Stream;
    errno = 0;
    const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
    const int flushError = errno;
    if (Streams())
        UnwatchStream(::fileno(stream));
    if (Kind == TKind::StandardOutput) {
        Stream = nullptr;
        if (!flushed)
            Fail("cannot write", flushError);
        return;
    }
    // The last sync: the syncer's, asked ahead, or here. One of the syncs before that
    // failed also fails the file.
    int syncError = 0;
    if (SyncedAhead) {
        syncError = EarlySync->WaitWhole();
        if (syncError == 0)
            syncError = EarlySync->Error();
    }
    EarlySync.reset();
    if (Kind == TKind::Replaced && !SyncedAhead && ::fsync(::fileno(stream)) != 0)
        syncError = errno;
    const bool synced = syncError == 0;
    Stream = nullptr;
    const bool closed = std::fclose(stream) == 0;
    const int closeError = errno;
    if (!flushed)
        Fail("cannot write", flushError);
    if (!synced)
        Fail("cannot write", syncError);
    if (!closed)
        Fail("cannot write", closeError);
}

// The spool's bytes, complete, to the stream they were held back from.
void TOutputFile::SendSpool()
{
    std::FILE* spool = Stream;
    Stream = Destination;
    Destination = nullptr;
    errno = 0;
    if (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0) {
        const int error = errno;
        std::fclose(spool);
        Fail("cannot write", error);
    }
    Written = true;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), spool);
        if (got > 0 && std::fwrite(buffer.data(), 1, got, Stream) != got) {
            const int error = errno;
            std::fclose(spool);
            Fail("cannot write", error);
        }
        if (got < buffer.size())
            break;
    }
    const bool read = !std::ferror(spool);
    std::fclose(spool);
    if (!read)
        Fail("cannot write", EIO);
}

bool TOutputFile::Commit()
{
    if (Temporary.empty())
        return false;
    if (std::rename(Temporary.c_str(), Target.c_str()) != 0)
        Fail("cannot replace", errno);
    Temporary.clear();
    ::close(TemporaryLock);
    TemporaryLock = -1;
    return true;
}

void TOutputFile::Discard() noexcept
{
    EarlySync.reset();  // before its descriptor closes
    Compressed.reset(); // abandoned: nothing more of it reaches a pipe or device
    if (Destination) {
        std::fclose(Stream); // the spool, gone with it
        Stream = Destination;
        Destination = nullptr;
    }
    if (Stream && Streams())
        UnwatchStream(::fileno(Stream));
    if (Stream && Kind != TKind::StandardOutput)
        std::fclose(Stream);
    Stream = nullptr;
    if (!Temporary.empty()) {
        ::unlink(Temporary.c_str());
        Temporary.clear();
    }
    if (TemporaryLock >= 0) {
        ::close(TemporaryLock);
        TemporaryLock = -1;
    }
}

void TOutputFile::Fail(const char* what, int error) const
{
    throw EOutputError(Option + ": " + what + " " + Quoted(Name) + ": " +
                       (error ? std::strerror(error) : "write error"));
}

TOutputFile& TOutputFiles::Add(std::string path, std::string option)
{
    auto file = std::make_unique<TOutputFile>(std::move(path), std::move(option));
    for (const auto& earlier : Files)
        if (file->SameFileAs(*earlier))
            throw EOutputError(file->Named() + " is the same file as " + earlier->Named());
    return *Files.emplace_back(std::move(file));
}

bool TOutputFiles::AnyOnTerminal() const
{
    return std::ranges::any_of(Files, [](const auto& f) { return f->WritesToTerminal(); });
}

bool TOutputFiles::AnyStreams() const
{
    return std::ranges::any_of(Files, [](const auto& f) { return f->Streams(); });
}

void TOutputFiles::Open(const std::function<void()>& beforeTerminalWrite, bool spoolStreams)
{
    for (const auto& file : Files) {
        file->Open(spoolStreams);
        if (beforeTerminalWrite && file->WritesToTerminal())
            file->OnTerminalWrite(beforeTerminalWrite);
    }
}

void TOutputFiles::Finish()
{
    // A table's last sync on its own thread while the others finish.
    for (const auto& file : Files)
        file->SyncAhead();
    for (const auto& file : Files)
        file->Finish();
}

void TOutputFiles::Commit()
{
    std::string replaced;
    for (const auto& file : Files) {
        try {
            if (file->Commit())
                replaced += (replaced.empty() ? "" : ", ") + file->Named();
        } catch (const EOutputError& e) {
            DiscardAll();
            throw EOutputError(std::string(e.what()) + (replaced.empty()
                                                            ? "; no file was replaced"
                                                            : "; already replaced: " + replaced));
        }
    }
}

void TOutputFiles::DiscardAll() noexcept
{
    for (const auto& file : Files)
        file->Discard();
}

void TOutputFiles::CheckNotInput(const struct stat& input, const std::string& inputName) const
{
    for (const auto& file : Files)
        if (file->IsFile(input))
            throw EOutputError(file->Named() + " is the table " + Quoted(inputName) +
                               " that merge reads; give the output another name");
}

std::vector<std::string> TOutputFiles::Incomplete() const
{
    std::vector<std::string> names;
    for (const auto& file : Files)
        if (const std::optional<std::string> name = file->Incomplete())
            names.push_back(*name);
    return names;
}

} // namespace zirpax::tables
