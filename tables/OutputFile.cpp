#include "OutputFile.h"

#include <algorithm>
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

std::string FolderOf(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

} // namespace

TOutputFile::TOutputFile(std::string path, std::string option)
    : Name(std::move(path)), Option(std::move(option))
{
    struct stat standardOutput
    {
    };
    const bool haveStandardOutput = ::fstat(STDOUT_FILENO, &standardOutput) == 0;
    if (Name == "-") {
        Kind = TKind::StandardOutput;
        NamesStandardOutput = true;
        return;
    }
    struct stat info
    {
    };
    if (::stat(Name.c_str(), &info) == 0) {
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
        }
        if (!Shareable && haveStandardOutput && info.st_dev == standardOutput.st_dev &&
            info.st_ino == standardOutput.st_ino)
            NamesStandardOutput = true;
    } else if (errno == ENOENT) {
        Target = Name;
        std::error_code error;
        Canonical = fs::weakly_canonical(fs::absolute(Name, error), error).string();
    } else {
        Fail("cannot write", errno);
    }
    if (Kind == TKind::Replaced) {
        const std::string folder = FolderOf(Target);
        struct stat folderInfo
        {
        };
        if (::stat(folder.c_str(), &folderInfo) != 0)
            Fail("cannot write", errno);
        if (!S_ISDIR(folderInfo.st_mode))
            Fail("cannot write", ENOTDIR);
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            Fail("cannot write", errno);
    }
}

TOutputFile::~TOutputFile()
{
    Discard();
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

namespace {

bool GzipName(const std::string& name)
{
    return name.size() > 3 && name.ends_with(".gz");
}

} // namespace

void TOutputFile::Open()
{
    if (Kind == TKind::StandardOutput) {
        Stream = stdout;
        return;
    }
    if (Kind == TKind::InPlace) {
        Stream = std::fopen(Name.c_str(), "wb");
        if (!Stream)
            Fail("cannot open", errno);
        StartCompressor();
        return;
    }
    // Hidden, next to the name, so that the rename stays within one file system.
    std::string pattern = FolderOf(Target);
    pattern.append("/.").append(fs::path(Target).filename().string()).append(".XXXXXX");
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        Fail("cannot create a temporary file for", errno);
    Temporary = pattern;
    if (!Existed) {
        // mkstemp makes it private; a new output gets what the user's umask allows.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        Mode = 0666 & ~mask;
    }
    ::fchmod(fd, Mode);
    Stream = ::fdopen(fd, "wb");
    if (!Stream) {
        const int error = errno;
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
    // flushes and syncs the file itself once the stream is closed. No name and no time
    // in the gzip header (zlib's default), so the same table always gives the same bytes.
    CompressedFd = ::dup(::fileno(Stream));
    if (CompressedFd >= 0)
        Compressed = gzdopen(CompressedFd, "wb");
    if (!Compressed) {
        const int error = errno;
        if (CompressedFd >= 0)
            ::close(CompressedFd);
        Fail("cannot start gzip compression for", error);
    }
    gzbuffer(Compressed, 1 << 16);
}

bool TOutputFile::WritesToTerminal() const
{
    return Stream && ::isatty(::fileno(Stream)) == 1;
}

void TOutputFile::Write(std::string_view text)
{
    if (!Stream)
        throw EOutputError(Option + ": '" + Name + "' is not open");
    if (text.empty())
        return;
    if (BeforeTerminalWrite)
        BeforeTerminalWrite();
    errno = 0;
    if (Compressed) {
        if (gzfwrite(text.data(), 1, text.size(), Compressed) != text.size())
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
    int error = Z_OK;
    const char* message = gzerror(Compressed, &error);
    if (error == Z_ERRNO)
        Fail("cannot write", errno);
    throw EOutputError(Option + ": gzip compression failed for '" + Name + "': " + message);
}

void TOutputFile::Finish()
{
    if (!Stream)
        return;
    if (Compressed) {
        errno = 0;
        const int closed = gzclose_w(Compressed);
        Compressed = nullptr;
        if (closed != Z_OK)
            Fail("cannot write", closed == Z_ERRNO ? errno : 0);
    }
    std::FILE* stream = Stream;
    errno = 0;
    const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
    const int flushError = errno;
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

void TOutputFile::Commit()
{
    if (Temporary.empty())
        return;
    if (std::rename(Temporary.c_str(), Target.c_str()) != 0)
        Fail("cannot replace", errno);
    Temporary.clear();
}

void TOutputFile::Discard() noexcept
{
    if (Compressed) {
        // What zlib still holds, and the end of the gzip stream, must not reach a pipe
        // or device as if the output were complete: they go to /dev/null instead.
        const int sink = ::open("/dev/null", O_WRONLY);
        if (sink >= 0) {
            ::dup2(sink, CompressedFd);
            ::close(sink);
        }
        gzclose_w(Compressed);
        Compressed = nullptr;
    }
    if (Stream && Kind != TKind::StandardOutput)
        std::fclose(Stream);
    Stream = nullptr;
    if (!Temporary.empty()) {
        ::unlink(Temporary.c_str());
        Temporary.clear();
    }
}

void TOutputFile::Fail(const char* what, int error) const
{
    throw EOutputError(Option + ": " + what + " '" + Name +
                       "': " + (error ? std::strerror(error) : "write error"));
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

void TOutputFiles::Open(const std::function<void()>& beforeTerminalWrite)
{
    for (const auto& file : Files) {
        file->Open();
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
    for (const auto& file : Files)
        file->Commit();
}

void TOutputFiles::DiscardAll() noexcept
{
    for (const auto& file : Files)
        file->Discard();
}

} // namespace zirpax::tables
