#include "GzipWriter.h"

#include "CutStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zirpax::tables {

TGzipWriter::TGzipWriter(int fd, bool watched) : Fd(fd), Watched(watched)
{
    if (Fd < 0)
        return;
    if (Watched)
        WatchStream(Fd);
    errno = 0;
    File = gzdopen(Fd, "wb");
    if (!File) {
        const int error = errno;
        Unwatch();
        ::close(Fd);
        Fd = -1;
        errno = error;
        return;
    }
    // Large writes in few calls: the per-step table of many runs is big.
    gzbuffer(File, 1 << 16);
}

TGzipWriter::~TGzipWriter()
{
    Abandon();
}

bool TGzipWriter::Write(std::string_view bytes)
{
    errno = 0;
    if (bytes.empty() || gzfwrite(bytes.data(), 1, bytes.size(), File) == bytes.size())
        return true;
    int error = Z_OK;
    gzerror(File, &error);
    return Fault(error);
}

bool TGzipWriter::Flush()
{
    errno = 0;
    const int flushed = gzflush(File, Z_SYNC_FLUSH);
    return flushed == Z_OK || Fault(flushed);
}

bool TGzipWriter::Close()
{
    if (!File)
        return true;
    Unwatch();
    errno = 0;
    const int closed = gzclose_w(File);
    File = nullptr;
    Fd = -1;
    if (closed == Z_OK)
        return true;
    FromSystem = closed == Z_ERRNO;
    Errno = FromSystem ? errno : 0;
    Why = "write error";
    return false;
}

void TGzipWriter::Abandon() noexcept
{
    if (!File)
        return;
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink >= 0) {
        ::dup2(sink, Fd);
        ::close(sink);
    }
    Unwatch();
    gzclose_w(File);
    File = nullptr;
    Fd = -1;
}

bool TGzipWriter::Fault(int zlibError)
{
    FromSystem = zlibError == Z_ERRNO;
    Errno = FromSystem ? errno : 0;
    int error = Z_OK;
    Why = File ? gzerror(File, &error) : "write error";
    return false;
}

void TGzipWriter::Unwatch()
{
    if (Watched && Fd >= 0)
        UnwatchStream(Fd);
}

} // namespace zirpax::tables
