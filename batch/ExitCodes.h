#pragma once

#include <array>
#include <string_view>

namespace zirpax::batch {

// Exit codes of the tool.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;        // a failure while working, e.g. a write
inline constexpr int ExitBadOptions = 2;    // nothing was done
inline constexpr int ExitHangUp = 129;      // SIGHUP, as shells report it
inline constexpr int ExitInterrupted = 130; // SIGINT
inline constexpr int ExitBrokenPipe = 141;  // SIGPIPE
inline constexpr int ExitTerminated = 143;  // SIGTERM

struct TExitCode
{
    int Code;
    std::string_view Meaning;
};

// What each code means, as the help and README say it.
inline constexpr std::array<TExitCode, 7> ExitCodes{{
    {ExitOk, "done, every output written"},
    {ExitFailed, "a failure while working: a write that failed, memory that ran out"},
    {ExitBadOptions, "a bad option, input or output file: nothing done, nothing written"},
    {ExitHangUp, "interrupted by SIGHUP (the terminal closed)"},
    {ExitInterrupted, "interrupted by SIGINT (Ctrl+C)"},
    {ExitBrokenPipe, "interrupted by SIGPIPE (the reader of an output pipe went away)"},
    {ExitTerminated, "interrupted by SIGTERM"},
}};

} // namespace zirpax::batch
