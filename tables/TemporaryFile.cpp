#include "TemporaryFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zirpax::tables {

namespace {

constexpr std::string_view Mark = ".zirpax-";
constexpr std::size_t RandomLength = 6; // mkstemp's XXXXXX

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::string FolderOf(const std::string& target)
{
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool IsTemporaryName(std::string_view name)
{
    if (name.size() < 1 + Mark.size() + RandomLength || name.front() != '.')
        return false;
    const std::string_view tail = name.substr(name.size() - Mark.size() - RandomLength);
    if (!tail.starts_with(Mark))
        return false;
    for (const char c : tail.substr(Mark.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

TTemporary MakeTemporary(const std::string& folder, std::string_view targetName)
{
    // NAME_MAX bounds one name: ".", the target's name, ".zirpax-" and six characters.
    const std::size_t room = NAME_MAX - 1 - Mark.size() - RandomLength;
    const std::string name(targetName.substr(0, room));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + "/." + name + std::string(Mark) + "XXXXXX";
        const int fd = ::mkstemp(path.data());
        if (fd < 0)
            return {};
        // Between mkstemp and the lock a cleaning run may take the new file for a stale
        // one; then the name no longer leads to it, and another is made.
        struct stat held
        {
        }, named{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && SameFile(held, named))
            return {path, fd};
        const int error = errno;
        ::close(fd);
        if (error == EINTR)
            return {};
    }
    errno = EEXIST;
    return {};
}

void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int folderFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        // Only plain files are opened: opening a device or FIFO may do something.
        struct stat named
        {
        };
        if (!IsTemporaryName(entry->d_name) ||
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held
        {
        };
        // Only the user's own, only unlocked, and only while the name still leads to the
        // file locked: the living owner renames or removes it only under its lock.
        if (::fstat(fd, &held) == 0 && SameFile(held, named) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named))
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace zirpax::tables
