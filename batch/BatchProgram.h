#pragma once

namespace zirpax::batch {

// Exit codes of the tool.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;        // a failure while working, e.g. a write
inline constexpr int ExitBadOptions = 2;    // nothing was done
inline constexpr int ExitHangUp = 129;      // SIGHUP, as shells report it
inline constexpr int ExitInterrupted = 130; // SIGINT
inline constexpr int ExitBrokenPipe = 141;  // SIGPIPE
inline constexpr int ExitTerminated = 143;  // SIGTERM

// The whole tool: reads the options, opens every output, plays the runs and writes the
// results. Messages go to standard error, each on one line starting with the name.
int BatchMain(int argc, const char* const* argv);

} // namespace zirpax::batch
