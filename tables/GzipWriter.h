#pragma once

#include <string>
#include <string_view>
#include <zlib.h>

namespace zirpax::tables {

// A gzip stream written onto a descriptor through zlib, with no name and no time in its
// header (zlib's default), so that the same bytes always give the same file.
class TGzipWriter
{
public:
    // Takes `fd` over; with `watched` a signal can cut a write that waits on it
    // (CutStreams.h). Whether it could start: Opened(), errno saying why not.
    TGzipWriter(int fd, bool watched);
    // Abandons a stream not closed.
    ~TGzipWriter();
    TGzipWriter(const TGzipWriter&) = delete;
    TGzipWriter& operator=(const TGzipWriter&) = delete;

    bool Opened() const { return File != nullptr; }
    // Each false on a fault, which SystemError and Message describe.
    bool Write(std::string_view bytes);
    // Whole deflate blocks up to here reach the descriptor.
    bool Flush();
    // Ends the stream and closes the descriptor.
    bool Close();
    // Ends it without a word reaching the descriptor: what zlib still holds, and the
    // end of the stream, must not reach a pipe or device as if it were complete.
    void Abandon() noexcept;

    // The descriptor written to, while open, for a sync to the disk.
    int Descriptor() const { return Fd; }
    // Whether the last fault was the system's, and its errno (0 where it set none);
    // zlib's message of the fault.
    bool SystemFault() const { return FromSystem; }
    int SystemError() const { return Errno; }
    const std::string& Message() const { return Why; }

private:
    bool Fault(int zlibError);
    void Unwatch();

    gzFile File = nullptr;
    int Fd = -1;
    bool Watched;
    bool FromSystem = false;
    int Errno = 0;
    std::string Why;
};

} // namespace zirpax::tables
