/*
 * Turns the bytes of a file or of a text in memory into numbered lines of bounded length. Next
 * cuts lines out of Buffer and has Fill append another chunk from the byte source when no whole
 * line is left. A read fault comes back as a text, which Refuse throws or, in lenient mode, lets
 * pass as the end. The lines handed out are views into Buffer, so a caller must be done with one,
 * or have copied it, before asking for the next.
 */
#include "LineSource.h"

#include "CutStreams.h"
#include "runtime/Quoted.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace zirpax::tables {

namespace {

class TFileBytes final : public TByteSource
{
public:
    TFileBytes(int fd, const std::string& path, bool watched) : Fd(fd), Watched(watched)
    {
        // Cleared first, as gzdopen can fail without setting errno; a zero is then reported as out
        // of memory.
        errno = 0;
        if (Watched)
            WatchStream(fd);
        File = gzdopen(fd, "rb");
        // The destructor does not run when the constructor throws, so the watch and the descriptor
        // are given up here.
        if (!File) {
            if (Watched)
                UnwatchStream(fd);
            ::close(fd);
            throw EMergeError(Escaped(path) +
                              ": cannot read: " + (errno ? std::strerror(errno) : "out of memory"));
        }
        gzbuffer(File, 1 << 16);
    }
    ~TFileBytes() override
    {
        // gzclose closes the descriptor, so the watch on its number has to end first.
        if (Watched)
            UnwatchStream(Fd);
        gzclose(File);
    }
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    std::size_t Read(std::span<char> into, std::string& fault) override
    {
        errno = 0;
        const int got = gzread(File, into.data(), static_cast<unsigned>(into.size()));
        int error = Z_OK;
        const char* message = gzerror(File, &error);
        // A gzip stream cut short gives Z_BUF_ERROR: bytes that came with it are still handed on,
        // and the next call, which gets none, reports the fault.
        if (got < 0 || (error != Z_OK && error != Z_BUF_ERROR) ||
            (got == 0 && error == Z_BUF_ERROR)) {
            fault = Why(error, message);
            return 0;
        }
        return static_cast<std::size_t>(got);
    }

private:
    // zlib's own message starts with its name of the descriptor, which the caller's
    // message replaces with the file's.
    static std::string Why(int error, const char* message)
    {
        if (error == Z_ERRNO)
            return std::strerror(errno);
        std::string_view why = message;
        // In "<fd:5>: unexpected end of file" the match is at 5, so 8 characters go and the reason
        // is left.
        if (const std::size_t own = why.find(">: "); own != std::string_view::npos)
            why.remove_prefix(own + 3);
        if (error == Z_DATA_ERROR)
            return "corrupt gzip data (" + std::string(why) + ")";
        return std::string(why);
    }

    int Fd;
    bool Watched;
    gzFile File = nullptr;
};

class TTextBytes final : public TByteSource
{
public:
    explicit TTextBytes(std::string text) : Text(std::move(text)) {}
    std::size_t Read(std::span<char> into, std::string&) override
    {
        const std::size_t n = Text.copy(into.data(), into.size(), At);
        At += n;
        return n;
    }

private:
    std::string Text;
    std::size_t At = 0;
};

} // namespace

int CheckedInput(int fd, const std::string& path, struct stat& info)
{
    if (fd < 0)
        throw EMergeError(Escaped(path) + ": cannot read: " + std::strerror(errno));
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // Taken before close, which may change errno; for a folder fstat succeeded, so EISDIR is
        // supplied.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw EMergeError(Escaped(path) + ": cannot read: " + std::strerror(error));
    }
    return fd;
}

std::unique_ptr<TByteSource> FileBytes(int fd, const std::string& path, bool watched)
{
    return std::make_unique<TFileBytes>(fd, path, watched);
}

std::unique_ptr<TByteSource> TextBytes(std::string text)
{
    return std::make_unique<TTextBytes>(std::move(text));
}

TLineSource::TLineSource(std::unique_ptr<TByteSource> bytes, std::string path, TMode mode,
                         std::uint64_t firstLine)
    : Bytes(std::move(bytes)), Path(std::move(path)), Mode(mode), Number(firstLine - 1)
{
}

bool TLineSource::Next(std::string_view& line)
{
    if (Again) {
        Again = false;
        // Last still points into Buffer, which changes only further down, after this return.
        line = Last;
        ++Number;
        return true;
    }
    std::size_t searched = Start;
    for (;;) {
        const std::size_t end = Buffer.find('\n', searched);
        // A line of 4096 bytes passes; at 4097 the newline is passed over and the length check
        // below refuses the line.
        if (end != std::string::npos && end - Start <= MaxLineLength) {
            line = std::string_view(Buffer).substr(Start, end - Start);
            Last = line;
            Start = end + 1;
            ++Number;
            return true;
        }
        if (Buffer.size() - Start > MaxLineLength)
            return Refuse(Where(Number + 1) + ": the line is longer than " +
                          std::to_string(MaxLineLength) + " bytes, which no row of a table is");
        // Dropping the lines already given leaves at most 4096 bytes, to which Fill adds up to
        // 32768; the search then resumes at the new bytes.
        Buffer.erase(0, Start);
        Start = 0;
        searched = Buffer.size();
        if (!Fill())
            return !Buffer.empty() &&
                   Refuse(Where(Number + 1) + ": the file ends in the middle of a row");
    }
}

bool TLineSource::Fill()
{
    if (Ended)
        return false;
    std::array<char, 1 << 15> chunk{};
    std::string fault;
    const std::size_t got = Bytes->Read(chunk, fault);
    if (!fault.empty())
        Refuse(Escaped(Path) + ": cannot read" +
               (Number == 0 ? "" : " after line " + std::to_string(Number)) + ": " + fault);
    Buffer.append(chunk.data(), got);
    // A fault in lenient mode also brings 0 bytes, so it ends the source for good.
    Ended = got == 0;
    return !Ended;
}

// Throws where the source is strict; otherwise the lines end here.
bool TLineSource::Refuse(const std::string& message) const
{
    if (Mode == TMode::Strict)
        throw EMergeError(message);
    return false;
}

void TLineSource::PutBack()
{
    // Holds one line only; Number steps back until Next counts that line again.
    Again = true;
    --Number;
}

std::string TLineSource::Name() const
{
    return Escaped(Path);
}

std::string TLineSource::Where(std::uint64_t line) const
{
    return Escaped(Path) + ":" + std::to_string(line);
}

} // namespace zirpax::tables
