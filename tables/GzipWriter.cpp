#include "GzipWriter.h"

#include "CutStreams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libdeflate.h>
#include <stdexcept>
#include <unistd.h>

namespace zirpax::tables {

namespace {

// One gzip member of a whole text, compressed by libdeflate: at the same levels, twice
// to three times as fast as zlib's stream and a little smaller, and as the text is
// whole no stream is needed. No name and no time in the header, so a text always gives
// the same bytes.
class TDeflater
{
public:
    explicit TDeflater(int level) : Compressor(libdeflate_alloc_compressor(level))
    {
        if (!Compressor)
            throw std::bad_alloc();
    }
    ~TDeflater() { libdeflate_free_compressor(Compressor); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    void Append(std::string_view text, std::string& out)
    {
        if (text.empty())
            return;
        const std::size_t start = out.size();
        out.resize(start + libdeflate_gzip_compress_bound(Compressor, text.size()));
        const std::size_t written = libdeflate_gzip_compress(
            Compressor, text.data(), text.size(), out.data() + start, out.size() - start);
        // The bound leaves room for any text.
        if (written == 0)
            throw std::runtime_error("gzip compression of a run failed");
        out.resize(start + written);
    }

private:
    libdeflate_compressor* Compressor;
};

} // namespace

void AppendGzipMember(std::string_view text, std::string& out)
{
    // One below gzip's default: 38 % less time for a table 7 % bigger, so that a
    // compressed table costs little more than a plain one.
    thread_local TDeflater deflater(5);
    deflater.Append(text, out);
}

void AppendFastGzipMember(std::string_view text, std::string& out)
{
    thread_local TDeflater deflater(1);
    deflater.Append(text, out);
}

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
    if (bytes.empty())
        return true;
    Pending = true;
    if (gzfwrite(bytes.data(), 1, bytes.size(), File) == bytes.size())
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

bool TGzipWriter::WriteMember(std::string_view member)
{
    if (member.empty())
        return true;
    errno = 0;
    // Z_FINISH ends the member; zlib starts a new one only once more text comes.
    if (Pending) {
        const int finished = gzflush(File, Z_FINISH);
        if (finished != Z_OK)
            return Fault(finished);
        Pending = false;
    }
    Appended = true;
    while (!member.empty()) {
        const ssize_t written = ::write(Fd, member.data(), member.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            FromSystem = true;
            Errno = written < 0 ? errno : EIO;
            Why = std::strerror(Errno);
            return false;
        }
        member.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool TGzipWriter::Close()
{
    if (!File)
        return true;
    if (Appended && !Pending) {
        // Every byte is out already: zlib, never given text or done with its member, must
        // not add an empty member of its own.
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (sink < 0 || ::dup2(sink, Fd) < 0) {
            FromSystem = true;
            Errno = errno;
            Why = "write error";
            if (sink >= 0)
                ::close(sink);
            return false;
        }
        ::close(sink);
    }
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
