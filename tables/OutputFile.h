#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>
#include <zlib.h>

namespace zirpax::tables {

// A file that could not be opened or written; the message names the option and file.
class EOutputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One output of the tool: standard output for "-", a device or pipe written in place,
// or a file written to a temporary in its folder and renamed over its name only when
// complete. Until Commit nothing the user had is touched. A name ending in ".gz" gets
// its bytes gzip-compressed through zlib.
class TOutputFile
{
public:
    // Looks at the path without creating, truncating or removing anything; throws
    // EOutputError when it cannot be written (a missing folder, a folder, no right).
    TOutputFile(std::string path, std::string option);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Whether the two name one file, however spelled: the same device and inode where
    // it exists, the same canonical path where it does not; a name of standard output
    // counts as "-". A device such as /dev/null may take any number of outputs.
    bool SameFileAs(const TOutputFile& other) const;

    // The option and the name as typed, for messages: --csv 'table.csv'.
    std::string Named() const { return Option + " '" + Name + "'"; }

    // Creates the temporary (or opens the stream); once every output has passed.
    void Open();
    // Whether its bytes reach the user as they are written: standard output, a device
    // or a pipe, which Discard cannot take back.
    bool Streams() const { return Kind != TKind::Replaced; }
    // Whether it goes to a terminal, where a progress line may stand.
    bool WritesToTerminal() const;
    // Called before every write to a terminal, so that a progress line can step aside.
    void OnTerminalWrite(std::function<void()> hook) { BeforeTerminalWrite = std::move(hook); }
    void Write(std::string_view text);
    // Flushes everything to the disk and closes the temporary; throws on failure.
    void Finish();
    // Renames the finished temporary over the name.
    void Commit();
    // Gives up: removes the temporary; the file under the name stays as it was.
    void Discard() noexcept;

private:
    [[noreturn]] void Fail(const char* what, int error) const;
    [[noreturn]] void FailCompressing() const;
    void StartCompressor();

    enum class TKind
    {
        StandardOutput,
        InPlace, // a device or pipe: nothing to replace
        Replaced // a regular file, new or existing
    };

    std::string Name;
    std::string Option;
    TKind Kind = TKind::Replaced;
    std::string Target;    // the file renamed over, symbolic links followed
    std::string Temporary; // while being written
    mode_t Mode = 0;       // an existing file's permissions, kept
    bool Existed = false;
    bool Shareable = false;           // a device that is not a terminal, like /dev/null
    bool NamesStandardOutput = false; // "-", or the file standard output goes to
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Canonical; // for a file that does not exist yet
    std::FILE* Stream = nullptr;
    std::function<void()> BeforeTerminalWrite;
    gzFile Compressed = nullptr; // for a name ending in .gz, while open: onto Stream's file
    int CompressedFd = -1;       // its own descriptor of that file
};

// The files one command writes: each checked against the others before anything is
// created, then opened, finished, committed or discarded together.
class TOutputFiles
{
public:
    // Throws EOutputError for a path that cannot be written, or one that names the file
    // of an output added before, however spelled.
    TOutputFile& Add(std::string path, std::string option);

    bool AnyOnTerminal() const;
    // Whether an output goes out as it is written (standard output, a pipe), where a
    // failure half-way cannot be taken back.
    bool AnyStreams() const;

    // Creates the temporaries; `beforeTerminalWrite` is called before every write to a
    // terminal. A failure throws, and DiscardAll then removes what was created.
    void Open(const std::function<void()>& beforeTerminalWrite);
    void Finish();
    void Commit();
    void DiscardAll() noexcept;

private:
    std::vector<std::unique_ptr<TOutputFile>> Files;
};

} // namespace zirpax::tables
