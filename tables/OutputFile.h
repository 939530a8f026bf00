#pragma once

#include "EarlySync.h"
#include "GzipWriter.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace zirpax::tables {

// A file that could not be opened or written; the message names the option and file.
class EOutputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Whether the last part of `path` ends in `ending` (".gz"), whatever the case, with a
// name before it: ".svg" alone is a hidden file's name, not an SVG's.
bool HasEnding(std::string_view path, std::string_view ending);

// One output of the tool: standard output for "-", a descriptor the process holds for
// a name of it (/dev/stdout, /dev/fd/N, /proc/self/fd/N, a link to them) written
// through in place, a device or pipe written in place, or a file written to a
// temporary in its folder and renamed over its name only when complete. Until Commit
// nothing the user had is touched. A name ending in ".gz" gets its bytes
// gzip-compressed through zlib.
class TOutputFile
{
public:
    // Looks at the path without creating, truncating or removing anything; throws
    // EOutputError when it cannot be written or replaced (a missing folder, a folder, a
    // file or folder the user may not write, another user's file in a sticky folder).
    TOutputFile(std::string path, std::string option);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Whether the two name one file, however spelled: the same device and inode where
    // it exists, the same canonical path where it does not; a name of standard output
    // counts as "-". A device such as /dev/null may take any number of outputs.
    bool SameFileAs(const TOutputFile& other) const;

    // Whether it is the file `input` (of fstat), which it must not replace.
    bool IsFile(const struct stat& input) const;

    // The option and the name as typed, for messages: --csv 'table.csv'.
    std::string Named() const;
    // What writing it does, for the dry run: "a new file", "replaces a file", ...
    std::string Plan() const;

    // Creates the temporary (or opens the stream); once every output has passed. Stale
    // temporaries of killed runs in its folder are removed first. With `spool` a stream
    // gets its bytes only in Finish, held until then in an unnamed temporary file, so
    // that a fault found on the way sends nothing.
    void Open(bool spool = false);
    // Whether its bytes reach the user as they are written: standard output, a device
    // or a pipe, which Discard cannot take back.
    bool Streams() const { return Kind != TKind::Replaced; }
    // Whether bytes went out that cannot be taken back: "standard output" or the name.
    std::optional<std::string> Incomplete() const;
    // Whether it goes to a terminal, where a progress line may stand.
    bool WritesToTerminal() const;
    // Called before every write to a terminal, so that a progress line can step aside.
    void OnTerminalWrite(std::function<void()> hook) { BeforeTerminalWrite = std::move(hook); }
    void Write(std::string_view text);
    // Whether its bytes are gzip-compressed: a name ending in ".gz".
    bool Compresses() const;
    // Appends one whole gzip member (AppendGzipMember) to a compressed file as it is,
    // after ending the member that Write's text is in.
    void WriteMember(std::string_view member);
    // Once nothing more is written: a file with a syncer of its own ends its gzip
    // stream, if any, and starts its last sync there, which Finish then waits for, so
    // that the files' last syncs overlap. Throws as Finish does for the stream; a flush
    // that fails is left for Finish to find and say.
    void SyncAhead();
    // Flushes everything to the disk and closes the temporary; throws on failure.
    void Finish();
    // Renames the finished temporary over the name; true when it replaced a file.
    bool Commit();
    // Gives up: removes the temporary; the file under the name stays as it was.
    void Discard() noexcept;

private:
    [[noreturn]] void Fail(const char* what, int error) const;
    [[noreturn]] void FailCompressing() const;
    void EndCompressed();
    void SendSpool();
    void OpenStream();
    void StartCompressor();
    void WriteBackEarly(std::size_t bytes);

    void LookAtFile(const struct stat& info);
    void LookAtFolder();
    void RefuseReservedName(const std::string& name) const;
    void LookAtDescriptor(int fd);

    enum class TKind
    {
        StandardOutput,
        Descriptor, // a name of a descriptor the process holds, written through it
        InPlace,    // a device or pipe: nothing to replace
        Replaced    // a regular file, new or existing
    };

    std::string Name;
    std::string Option;
    TKind Kind = TKind::Replaced;
    std::string Target;     // the file renamed over, symbolic links followed
    std::string Temporary;  // while being written
    int TemporaryLock = -1; // holds the temporary's lock until it is renamed or removed
    int HeldFd = -1;        // the descriptor a Descriptor kind writes through
    mode_t Mode = 0;        // an existing file's permissions, kept
    uid_t Owner = 0;        // and its owner and group, kept where the process may
    gid_t Group = 0;
    bool Written = false;
    std::size_t SinceWriteBack = 0; // bytes given since the file was last synced early
    bool Existed = false;
    bool Shareable = false;           // a device that is not a terminal, like /dev/null
    bool NamesStandardOutput = false; // "-", or the file standard output goes to
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Canonical; // for a file that does not exist yet
    std::FILE* Stream = nullptr;
    std::FILE* Destination = nullptr; // a spooled stream's own, while Stream is the spool
    std::function<void()> BeforeTerminalWrite;
    // For a name ending in .gz, while open: onto a descriptor of its own of Stream's file.
    std::unique_ptr<TGzipWriter> Compressed;
    // For a file written to a temporary, while open: syncs on TemporaryLock's descriptor.
    std::unique_ptr<TEarlySync> EarlySync;
    bool SyncedAhead = false; // its last sync asked of EarlySync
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
    void Open(const std::function<void()>& beforeTerminalWrite, bool spoolStreams = false);
    void Finish();
    // Renames every temporary into place; a failure throws, naming the files already
    // replaced, and the rest are discarded.
    void Commit();
    void DiscardAll() noexcept;
    // Throws EOutputError when an output is the file `input` that merge reads.
    void CheckNotInput(const struct stat& input, const std::string& inputName) const;
    // The outputs whose bytes went out unfinished: "standard output", "'/dev/fd/3'".
    std::vector<std::string> Incomplete() const;
    const std::vector<std::unique_ptr<TOutputFile>>& All() const { return Files; }

private:
    std::vector<std::unique_ptr<TOutputFile>> Files;
};

} // namespace zirpax::tables
