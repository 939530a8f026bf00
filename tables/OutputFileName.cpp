#include "KeptRuns.h"
#include "OutputFile.h"
#include "TemporaryFile.h"
#include "runtime/Decimal.h"
#include "runtime/Quoted.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

// What an output's name stands for, looked at before any work: a descriptor, a device,
// a file to replace or a new one, and whether its folder lets it be replaced.
namespace zirpax::tables {

namespace fs = std::filesystem;

namespace {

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
    RefuseReservedName(Name);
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

// The tool's own files, kept runs and temporaries, are replaced or removed behind the
// user's back: an output under such a name would be lost.
void TOutputFile::RefuseReservedName(const std::string& name) const
{
    const std::size_t slash = name.rfind('/');
    const std::string_view last =
        std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
    if (IsKeptRunsName(last) || IsTemporaryName(last))
        throw EOutputError(Option + ": " + Quoted(Name) +
                           " is a name zirpax-batch keeps for its own files (kept runs and "
                           "temporaries): give the output another name");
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
        RefuseReservedName(Target);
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

} // namespace zirpax::tables
