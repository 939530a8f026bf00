/*
 * Writes one output through a C stream and turns a failed open, write or Close into an exception
 * with the option, the path and the system's reason. A null Stream marks the output as finished:
 * Write then throws and Close does nothing. Standard output is flushed but stays open for the rest
 * of the process.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace zirpax::batch {

TOutputFile::TOutputFile(std::string path, std::string option)
    : FilePath(std::move(path)), Option(std::move(option))
{
    if (IsStandardOutput()) {
        Stream = stdout;
        return;
    }
    Stream = std::fopen(FilePath.c_str(), "wb");
    if (!Stream)
        Fail("cannot open", errno);
    // Large writes in few calls: the per-step table of many runs is big.
    std::setvbuf(Stream, nullptr, _IOFBF, 1 << 16);
}

TOutputFile::~TOutputFile()
{
    if (Stream && !IsStandardOutput())
        std::fclose(Stream);
}

void TOutputFile::Write(std::string_view text)
{
    if (!Stream)
        throw EOutputError(Option + ": '" + FilePath + "' is already closed");
    if (text.empty())
        return;
    // Cleared so that a short write that sets no errno is reported as "write error", not with a
    // stale reason.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), Stream) != text.size())
        Fail("cannot write", errno);
}

void TOutputFile::Close()
{
    if (!Stream)
        return;
    std::FILE* stream = Stream;
    errno = 0;
    const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
    // Saved now because fclose below may overwrite errno, and a flush failure is reported first.
    const int flushError = errno;
    if (IsStandardOutput()) {
        Stream = nullptr;
        if (!flushed)
            Fail("cannot write", flushError);
        return;
    }
    // Null before fclose: the stream is gone even when closing fails, so the destructor must not
    // close it again.
    Stream = nullptr;
    errno = 0;
    const bool closed = std::fclose(stream) == 0;
    if (!flushed)
        Fail("cannot write", flushError);
    if (!closed)
        Fail("cannot write", errno);
}

void TOutputFile::Discard() noexcept
{
    if (IsStandardOutput()) {
        Stream = nullptr;
        return;
    }
    if (Stream) {
        std::fclose(Stream);
        Stream = nullptr;
    }
    // Only a plain file is removed: a device such as /dev/null stays.
    struct stat info
    {
    };
    if (::stat(FilePath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        std::remove(FilePath.c_str());
}

void TOutputFile::Fail(const char* what, int error)
{
    throw EOutputError(Option + ": " + what + " '" + FilePath +
                       "': " + (error ? std::strerror(error) : "write error"));
}

} // namespace zirpax::batch
