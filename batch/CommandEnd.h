#pragma once

#include "ExitCodes.h"
#include "Options.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace zirpax::batch {

class TOutputs;

inline constexpr const char* ToolName = "zirpax-batch";

// A message on standard error, one line of plain text starting with the tool's name,
// whatever the user typed or a file held.
void Complain(const std::string& message);

// A fault as the user reads it; std::bad_alloc's own text names no cause.
std::string FaultText(const std::exception& fault);

// How far a command got, for the message of an interrupt.
struct TProgress
{
    std::uint64_t Done = 0;
    std::uint64_t Total = 0;
    bool Started = false; // the runs (or the merge's tables) were under way
};

// Ends a command on the first of SIGINT, SIGTERM, SIGHUP and SIGPIPE: what it was
// doing, that no file was written, and which streamed output was cut short.
int Interrupted(const TProgress& progress, const TOutputs* outputs, const std::string& hint = {});

// Gives up on a command: every output it created is removed, and the fault said; a
// fault that an interrupt caused (a call cut short) is told as the interrupt.
int GiveUp(TOutputs* outputs, const std::exception& fault, int exitCode,
           const TProgress& progress = {}, const std::string& hint = {});

// The end of a command: every output completed and renamed into place, or after an
// interrupt all of them discarded. The renames run with the interrupts held back.
int Conclude(TOutputs& outputs, const TProgress& progress, const std::string& hint = {});

// Writes an answer (the help, the plan of a dry run) to standard output; `what` names
// it in the message when the write fails.
int Answer(const std::string& text, const char* what);

// Reads a command line into `options`; or prints the help, or reports a bad option, and
// gives the exit code for that.
template <class Parse, class TOptions>
std::optional<int> ReadCommandLine(Parse parse, TOptions& options)
{
    try {
        auto line = parse();
        if (!line.Options)
            return Answer(line.Help, "the help");
        options = *line.Options;
    } catch (const EOptionError& e) {
        // A read of a named file cut short by a signal (a FIFO nobody writes) is told as
        // the interrupt, not as a bad option.
        return GiveUp(nullptr, e, ExitBadOptions);
    }
    return std::nullopt;
}

} // namespace zirpax::batch
