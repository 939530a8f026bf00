#pragma once

#include "OutputPaths.h"
#include "experiment/ExperimentText.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zirpax::batch {

// A bad command line; the message is one line and names the option.
class EOptionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The run a movie records, and how.
// The longest time a GIF frame is shown (a 16-bit count of 10 ms), which the pictures'
// module holds equal to its GIF writer's.
inline constexpr int MaxMovieDelayMs = 655350;

struct TMovieOptions
{
    std::uint64_t Run = 0; // of the one configuration
    int Every = 1;         // a frame after every Every-th step
    int DelayMs = 100;     // between frames
};

// Whether standard error shows the progress of the runs.
enum class TProgressWish
{
    OnTerminal, // a line redrawn in place when it is a terminal, else nothing
    Always,     // off a terminal too, a line every few seconds
    Never,
};

// The command line of playing an experiment: the experiment as its options name it, its
// outputs, and how to play it.
struct TBatchOptions : TOutputPaths, experiment::TExperimentText
{
    unsigned Threads = 1; // already capped at the cores
    TMovieOptions Movie;  // meaningful only with a MoviePath
    bool Resume = false;  // go on from what an interrupted run of this command kept
    TProgressWish Progress = TProgressWish::OnTerminal;
    std::string ExperimentFilePath; // --write-config: a dry run writes the experiment there
};

// The result of reading a command line: either options to run with, or the text that
// was asked for instead, the help or the version.
template <class TOptions> struct TOptionsOrHelp
{
    std::optional<TOptions> Options;
    std::string Help;
};

// Reads and checks every option, each value once; throws EOptionError on the first
// fault in the order the arguments were typed. `cores` is the default and the cap of
// --threads. The experiment is left to SettleExperiment.
TOptionsOrHelp<TBatchOptions> ParseCommandLine(int argc, const char* const* argv, unsigned cores);

// Once the seed is known: finishes the experiment (a design's points are made here) and
// checks what only the finished experiment tells, whether the plot, the sensitivity
// indices and the movie can be made of it. Throws EOptionError.
void SettleExperiment(TBatchOptions& o, std::uint64_t seed);

struct TMergeOptions : TOutputPaths
{
    std::vector<std::string> Tables;
};

// The command line of `zirpax-batch merge`, argv[0] being "merge".
TOptionsOrHelp<TMergeOptions> ParseMergeCommandLine(int argc, const char* const* argv);

} // namespace zirpax::batch
