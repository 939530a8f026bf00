#include "OutputFile.h"

#include "CutStreams.h"
#include "TemporaryFile.h"
#include "runtime/Decimal.h"
#include "runtime/Quoted.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zirpax::tables {

namespace fs = std::filesystem;

namespace {

std::string FolderOf(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The descriptor a name stands for: /dev/stdout, /dev/fd/N, /proc/self/fd/N and the
// like, or a link leading to one. Such a name is the descriptor the process holds, not
// the file it was opened on: writing through it keeps its offset and O_APPEND.
std::optional<int> NamedDescriptor(const std::string& name)
{
    std::error_code error;
    fs::path path = fs::absolute(name, error).lexically_normal();
    if (error)
        return std::nullopt;
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (int hop = 0; hop < 40; ++hop) {
        const std::string text = path.string();
        if (text == "/dev/stdin")
            return STDIN_FILENO;
        if (text == "/dev/stdout")
            return STDOUT_FILENO;
        if (text == "/dev/stderr")
            return STDERR_FILENO;
        for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                          std::string("/proc/thread-self/fd/"), self}) {
            unsigned fd = 0;
            if (text.starts_with(folder) &&
                ReadDecimal(std::string_view(text).substr(folder.size()), fd) ==
                    TDecimalFault::None &&
                fd <= INT_MAX)
                return static_cast<int>(fd);
        }
        std::array<char, PATH_MAX> target{};
        const ssize_t got = ::readlink(text.c_str(), target.data(), target.size() - 1);
        if (got <= 0)
            return std::nullopt;
        const fs::path next(std::string(target.data(), static_cast<std::size_t>(got)));
        path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
    }
    return std::nullopt;
}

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

bool SameOpenFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool HasEnding(std::string_view path, std::string_view ending)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() <= ending.size())
        return false;
    return std::ranges::equal(name.substr(name.size() - ending.size()), ending, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

TOutputFile::TOutputFile(std::string path, std::string option)
    : Name(std::move(path)), Option(std::move(option))
{
    if (Name == "-") {
        Kind = TKind::StandardOutput;
        NamesStandardOutput = true;
        LookAtDescriptor(STDOUT_FILENO);
        return;
    }
    if (const std::optional<int> fd = NamedDescriptor(Name)) {
        Kind = *fd == STDOUT_FILENO ? TKind::StandardOutput : TKind::Descriptor;
        HeldFd = *fd;
        LookAtDescriptor(*fd);
        return;
    }
    struct stat info
    {
    };
    if (::stat(Name.c_str(), &info) == 0) {
        LookAtFile(info);
    } else if (errno == ENOENT) {
        Target = Name;
        std::error_code error;
        Canonical = fs::weakly_canonical(fs::absolute(Name, error), error).string();
    } else {
        Fail("cannot write", errno);
    }
    if (Kind == TKind::Replaced)
        LookAtFolder();
}

// A name of a descriptor: written through it, as "-" is, once it is open for writing.
void TOutputFile::LookAtDescriptor(int fd)
{
    struct stat info
    {
    };
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fstat(fd, &info) != 0)
        Fail("cannot write", EBADF);
    if ((flags & O_ACCMODE) == O_RDONLY)
        throw EOutputError(Option + ": cannot write " + Quoted(Name) +
                           ": its descriptor is open for reading only");
    Existed = true;
    Device = info.st_dev;
    Inode = info.st_ino;
    Shareable = S_ISCHR(info.st_mode) && ::isatty(fd) != 1;
    struct stat standardOutput
    {
    };
    if (fd == STDOUT_FILENO || (!Shareable && ::fstat(STDOUT_FILENO, &standardOutput) == 0 &&
                                SameOpenFile(info, standardOutput)))
        NamesStandardOutput = true;
}

void TOutputFile::LookAtFile(const struct stat& info)
{
    Existed = true;
    Device = info.st_dev;
    Inode = info.st_ino;
    if (S_ISDIR(info.st_mode))
        Fail("cannot write", EISDIR);
    if (!S_ISREG(info.st_mode)) {
        Kind = TKind::InPlace;
        if (::access(Name.c_str(), W_OK) != 0)
            Fail("cannot write", errno);
        const int fd = ::open(Name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        const bool terminal = fd >= 0 && ::isatty(fd) == 1;
        if (fd >= 0)
            ::close(fd);
        Shareable = S_ISCHR(info.st_mode) && !terminal;
    } else {
        // A link keeps pointing at the file; the file behind it gets the new bytes.
        std::error_code error;
        Target = fs::canonical(Name, error).string();
        if (error)
            Fail("cannot write", error.value());
        Mode = info.st_mode & 07777;
        Owner = info.st_uid;
        Group = info.st_gid;
        // As mv -i would ask first: a file the user may not write is not replaced.
        if (::access(Target.c_str(), W_OK) != 0)
            throw EOutputError(Option + ": cannot replace " + Quoted(Name) +
                               ": the file is read-only for you (" + std::strerror(errno) + ")");
    }
    struct stat standardOutput
    {
    };
    if (!Shareable && ::fstat(STDOUT_FILENO, &standardOutput) == 0 &&
        SameOpenFile(info, standardOutput))
        NamesStandardOutput = true;
}

// The folder must take a temporary and let it be renamed over the name.
void TOutputFile::LookAtFolder()
{
    const std::string folder = FolderOf(Target);
    struct stat folderInfo
    {
    };
    if (::stat(folder.c_str(), &folderInfo) != 0)
        Fail("cannot write", errno);
    if (!S_ISDIR(folderInfo.st_mode))
        Fail("cannot write", ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw EOutputError(Option + ": cannot write " + Quoted(Name) +
                           ": no temporary file can be made in the folder " + Quoted(folder) +
                           " (" + std::strerror(errno) + ")");
    // In a sticky folder (like /tmp) only the file's or the folder's owner may rename
    // over a file; the superuser may anyway.
    const uid_t user = ::geteuid();
    if (Existed && (folderInfo.st_mode & S_ISVTX) && user != 0 && Owner != user &&
        folderInfo.st_uid != user)
        throw EOutputError(Option + ": cannot replace " + Quoted(Name) +
                           ": it belongs to another user, and its folder " + Quoted(folder) +
                           " is sticky (only owners replace their files there)");
}

TOutputFile::~TOutputFile()
{
    Discard();
}

std::string TOutputFile::Named() const
{
    return Option + " " + Quoted(Name);
}

std::string TOutputFile::Plan() const
{
    switch (Kind) {
    case TKind::StandardOutput:
        return "standard output";
    case TKind::Descriptor:
        return "descriptor " + std::to_string(HeldFd) + ", written in place";
    case TKind::InPlace:
        return "a device or pipe, written in place";
    case TKind::Replaced:
        break;
    }
    if (!Existed)
        return "a new file";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(Mode));
    return std::string("replaces the file (mode ") + mode + ", owner " + std::to_string(Owner) +
           ":" + std::to_string(Group) + ")";
}

bool TOutputFile::SameFileAs(const TOutputFile& other) const
{
    if (NamesStandardOutput && other.NamesStandardOutput)
        return true;
    if (Shareable || other.Shareable)
        return false;
    if (Existed && other.Existed)
        return Device == other.Device && Inode == other.Inode;
    return !Existed && !other.Existed && !Canonical.empty() && Canonical == other.Canonical;
}

bool TOutputFile::IsFile(const struct stat& input) const
{
    return Existed && !Shareable && Device == input.st_dev && Inode == input.st_ino;
}

namespace {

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
}

void TOutputFile::FailCompressing() const
{
    if (Compressed->SystemFault())
        Fail("cannot write", Compressed->SystemError());
    throw EOutputError(Option + ": gzip compression failed for " + Quoted(Name) + ": " +
                       Compressed->Message());
}

void TOutputFile::Finish()
{
    if (!Stream)
        return;
    if (Compressed) {
        const bool closed = Compressed->Close();
        const int error = Compressed->SystemError();
        Compressed.reset();
        if (!closed)
            Fail("cannot write", error);
    }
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
    const bool synced = Kind != TKind::Replaced || ::fsync(::fileno(stream)) == 0;
    const int syncError = errno;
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
