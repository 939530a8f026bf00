#pragma once

#include "tests/support/Gzip.h"
#include "tests/support/ScratchFolder.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs the real zirpax-batch executable and keeps what it said and how it ended.
struct TToolRun
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
    bool Hung = false; // still running at the deadline, and killed
    // The moment the setup waits for never came: the tool ended first, or the deadline
    // passed. What it did then proves nothing about that moment.
    bool Missed = false;
};

// Where the tool's standard output goes.
enum class TOutputEnd
{
    File,       // a file, read back into Out
    UnreadPipe, // a pipe that nobody reads, so writes block once it is full
    ClosedPipe, // a pipe whose reader is gone, so a write raises SIGPIPE
};

// A call the tool can block in for good, for a signal to end.
enum class TBlockedIn
{
    Nothing,
    FifoOpen,       // opening a FIFO whose other end nobody opens
    StandardOutput, // writing to standard output that nobody reads
};

// Where and how to run it: in `Folder` (empty: here); with `Signal` set, that signal is
// sent once the tool has created a file in `Folder`, that is once it is at work.
struct TToolSetup
{
    std::string Folder{};
    int Signal = 0;
    // Sent once the tool sleeps in this call instead, for a tool blocked before any file.
    TBlockedIn SignalWhenBlockedIn = TBlockedIn::Nothing;
    // Done once the tool is at work, while it is held stopped, before Signal is sent: a
    // change under its feet.
    std::function<void(const std::string& folder)> AtWork{};
    std::string Stdin = "/dev/null"; // relative to Folder
    TOutputEnd Stdout = TOutputEnd::File;
    std::string StdoutAppend{}; // when set, standard output is appended to this file
    std::string Fd3Append{};    // when set, descriptor 3 is appended to this file
    bool CloseStderr = false;
    bool AsNobody = false; // through runuser -u nobody (the caller must be root)
    // NAME=VALUE settings the tool gets on top of this process's environment (through env).
    std::vector<std::string> Environment{};
    // The arguments are shell text, run by /bin/sh -c after the tool's path, as a user
    // who pastes them after the tool's name runs them.
    bool ThroughShell = false;
    // When set, the tool may map at most this many bytes (prlimit --as), so that memory
    // runs out at once instead of the machine's.
    unsigned long long AddressSpaceLimit = 0;
    // When set, no file of the tool may grow past this many bytes (prlimit --fsize, with
    // SIGXFSZ ignored), so that a write fails as on a full disk, with EFBIG.
    unsigned long long FileSizeLimit = 0;
    int DeadlineSeconds = 60; // a run still going then has hung: it is killed
};

TToolRun RunTool(const std::vector<std::string>& args, const TToolSetup& setup = {});

// Starts it in `folder` with its standard streams on /dev/null and returns at once;
// the caller waits for the process.
int StartTool(const std::vector<std::string>& args, const std::string& folder);

// Runs it with standard output and standard error on one terminal (a pseudo-terminal
// without line-ending translation), as a user at a shell sees it; Out gets all the
// terminal showed, Err stays empty. The terminal is `columns` wide.
TToolRun RunToolOnTerminal(const std::vector<std::string>& args, const std::string& folder,
                           unsigned short columns = 120);

// Lets the started tool `pid` run in short bursts and holds it stopped (SIGSTOP) while
// `reached` looks at what it did, so that it cannot run on between a look and what the
// caller does next. Returns true once `reached` holds, the tool still stopped: the caller
// kills it, or signals it and sends SIGCONT. Returns false when the tool ended first, its
// status in `status`, or when it was still short of the moment after `deadlineSeconds`;
// it is then killed.
bool HoldOnceReached(pid_t pid, const std::function<bool()>& reached, int& status,
                     int deadlineSeconds = 60);

// Whether a thread of `pid` sleeps in `call` now.
bool AsleepIn(pid_t pid, TBlockedIn call);

// The names in a folder, hidden ones included.
std::vector<std::string> FolderContents(const std::string& folder);

std::string ReadFile(const std::string& path);

// The runs a kept file holds whole, each ending with a line "=PAIR..."; 0 without one.
int WholeKeptRuns(const std::string& path);
// Starts the tool in `folder` and kills it with SIGKILL once its kept file `kept` holds
// at least `runs` runs. Returns the runs it held then, or -1 when the tool ended first.
int KillOnceRunsKept(const std::vector<std::string>& args, const std::string& folder,
                     const std::string& kept, int runs);
// A gzip file of `text` (Inflated reads one back).
void WriteDeflated(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// `args` with `more` after them.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more);
// The lines of a text, each without its end.
std::vector<std::string> Lines(const std::string& text);
