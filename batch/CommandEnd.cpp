/*
 * Turns the end of a command into an exit code and, where something went wrong, a message on
 * standard error. Conclude() ends a command that ran through and GiveUp() one that failed; both
 * discard the outputs and pass to Interrupted() when an interrupt was asked for. Answer() ends a
 * command that only prints text. The messages all leave through Complain(), which escapes them
 * first.
 */
#include "CommandEnd.h"

#include "Interrupts.h"
#include "Outputs.h"
#include "experiment/ExperimentText.h"
#include "runtime/Quoted.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace zirpax::batch {

void Complain(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", ToolName, Escaped(message).c_str());
}

std::string FaultText(const std::exception& fault)
{
    if (dynamic_cast<const std::bad_alloc*>(&fault))
        return "out of memory: the experiment needs more than this process may use; give a "
               "smaller one, or raise the limit (ulimit -v, the job's memory)";
    return fault.what();
}

int Interrupted(const TProgress& progress, const TOutputs* outputs, const std::string& hint)
{
    const int signal = InterruptSignal();
    const char* what = signal == SIGTERM   ? "terminated"
                       : signal == SIGHUP  ? "hung up"
                       : signal == SIGPIPE ? "stopped by a closed pipe"
                                           : "interrupted";
    std::string message = what;
    if (progress.Started)
        message += " after " + std::to_string(progress.Done) + " of " +
                   std::to_string(progress.Total) + " runs";
    message += "; no file was written";
    const std::vector<std::string> cut =
        outputs ? outputs->Files().Incomplete() : std::vector<std::string>{};
    // Three names read "; a, b and c are incomplete", a single one "; a is incomplete".
    for (std::size_t i = 0; i < cut.size(); ++i)
        message += (i == 0 ? "; " : i + 1 == cut.size() ? " and " : ", ") + cut[i];
    if (!cut.empty())
        message += cut.size() == 1 ? " is incomplete" : " are incomplete";
    Complain(message + hint);
    // The shell's convention for a death by signal: SIGINT (2) gives 130, SIGTERM (15) gives 143.
    return 128 + signal;
}

int GiveUp(TOutputs* outputs, const std::exception& fault, int exitCode, const TProgress& progress,
           const std::string& hint)
{
    if (outputs)
        outputs->Files().DiscardAll();
    if (InterruptAsked())
        return Interrupted(progress, outputs, hint);
    Complain(FaultText(fault));
    return exitCode;
}

int Conclude(TOutputs& outputs, const TProgress& progress, const std::string& hint)
{
    if (!InterruptAsked())
        outputs.End(&InterruptFlag());
    // The flag is asked again once the interrupts are held: one that came during End() still
    // discards everything, and a later one cannot part the renames.
    const TInterruptsHeld held;
    if (InterruptAsked()) {
        outputs.Files().DiscardAll();
        return Interrupted(progress, &outputs, hint);
    }
    outputs.Files().Commit();
    return ExitOk;
}

int Answer(const std::string& text, const char* what)
{
    // Cleared so that no older error is named; the flush brings out a failure that stdout's buffer
    // would hide.
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return ExitOk;
    Complain(std::string("cannot write ") + what +
             " to standard output: " + (errno ? std::strerror(errno) : "write error"));
    return ExitFailed;
}

} // namespace zirpax::batch
