#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace zirpax::tables {

// Tables that are not one whole experiment, or a row that is not one of ours; the
// message names the file, and the line where there is one.
class EMergeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A line of a table is far shorter than this; a longer one is refused as it comes, so
// that neither memory nor time grows with a file that has no line ends.
inline constexpr std::size_t MaxLineLength = 4096;

// Where a line source's bytes come from: a file, plain or gzip, or a text in memory.
class TByteSource
{
public:
    virtual ~TByteSource() = default;
    // Up to `into.size()` bytes, 0 at the end; on a fault 0 with `fault` saying why.
    virtual std::size_t Read(std::span<char> into, std::string& fault) = 0;
};

// `fd`, just opened to read `path` (or -1, errno saying why), as a file to read: a
// failed open or a folder throws EMergeError "PATH: cannot read: WHY", the descriptor
// closed. Fills `info`.
int CheckedInput(int fd, const std::string& path, struct stat& info);

// The bytes of the file open on `fd`, which it takes over, uncompressed where they are
// gzip (zlib tells them from their first bytes). With `watched` a signal can cut a read
// that waits on it (CutStreams.h), as on a pipe or standard input. Throws EMergeError,
// naming `path`, when zlib cannot take the descriptor.
std::unique_ptr<TByteSource> FileBytes(int fd, const std::string& path, bool watched);

// The bytes of `text`, for a reader fed from memory.
std::unique_ptr<TByteSource> TextBytes(std::string text);

// The lines of a table or a kept file, each bounded by MaxLineLength, numbered from 1.
class TLineSource
{
public:
    // Strict: a fault, a line too long or a last line without its end throws
    // EMergeError naming the place. Lenient: they end the lines, as a file cut off by a
    // kill ends wherever its last flush left it.
    enum class TMode
    {
        Strict,
        Lenient
    };

    // `firstLine`: the number of the first line, for lines taken out of a longer file.
    TLineSource(std::unique_ptr<TByteSource> bytes, std::string path, TMode mode = TMode::Strict,
                std::uint64_t firstLine = 1);

    // The next line without its end; false at the end.
    bool Next(std::string_view& line);
    // Gives the last line again on the next call: a run's rows end where a row of
    // another run begins. The source keeps that line until the next call.
    void PutBack();

    // The number of the last line given.
    std::uint64_t Line() const { return Number; }
    // The file's name for a message, and a place in it: NAME:LINE.
    std::string Name() const;
    std::string Where(std::uint64_t line) const;

private:
    bool Fill();
    bool Refuse(const std::string& message) const;

    std::unique_ptr<TByteSource> Bytes;
    std::string Path;
    TMode Mode;
    std::string Buffer;
    std::size_t Start = 0;
    std::uint64_t Number = 0;
    std::string_view Last;
    bool Again = false;
    bool Ended = false;
};

} // namespace zirpax::tables
