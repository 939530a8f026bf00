#pragma once

#include <string>
#include <string_view>
#include <zlib.h>

namespace zirpax::tables {

// Appends `text` compressed as one whole gzip member, with the header and settings of
// TGzipWriter's stream, so that members made on any thread and appended in order make
// one gzip file; nothing for no text. Each thread keeps a deflate state of its own.
void AppendGzipMember(std::string_view text, std::string& out);
// The same at zlib's fastest level, for what only the tool reads back (the kept runs).
void AppendFastGzipMember(std::string_view text, std::string& out);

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
    // Ends the member under way, if any, and appends `member` (AppendGzipMember) as it
    // is; text written afterwards starts a member of its own.
    bool WriteMember(std::string_view member);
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
    bool Pending = false;  // text written since the last member ended
    bool Appended = false; // a member appended as it is
    bool FromSystem = false;
    int Errno = 0;
    std::string Why;
};

} // namespace zirpax::tables
