#pragma once

#include "Sweep.h"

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

inline constexpr int MaxSteps = 65535; // the window's step counter is 16 bits wide
inline constexpr std::uint64_t MaxRuns = 4294967295u;

// The files a command writes; shared by playing an experiment and merging one.
struct TOutputPaths
{
    std::string CsvPath; // empty: not written; "-": standard output
    std::string SummaryPath;
    std::string PlotPath;
    std::string MoviePath; // a GIF of one run; empty: none
    // The output options given, in the order they were typed, so that messages follow it.
    std::vector<std::string> OutputsTyped;
};

// The run a movie records, and how.
struct TMovieOptions
{
    std::uint64_t Run = 0; // of the one configuration
    int Every = 1;         // a frame after every Every-th step
    int DelayMs = 100;     // between frames
};

inline constexpr int MaxMovieDelayMs = 655350; // a GIF counts 65535 hundredths at most

struct TBatchOptions : TOutputPaths
{
    TSweep Sweep; // its Seed is meaningful only when SeedGiven
    bool SeedGiven = false;
    TShard Shard; // the whole experiment unless --shard
    bool ShardGiven = false;
    unsigned Threads = 1; // already capped at the cores
    TMovieOptions Movie;  // meaningful only with a MoviePath
};

// The result of reading the command line: either options to run with, or the help
// text that was asked for.
struct TCommandLine
{
    std::optional<TBatchOptions> Options;
    std::string Help;
};

// Reads and checks every option; throws EOptionError on the first fault in the order
// the arguments were typed. `cores` is the default and the cap of --threads.
TCommandLine ParseCommandLine(int argc, const char* const* argv, unsigned cores);

struct TMergeOptions : TOutputPaths
{
    std::vector<std::string> Tables;
};

struct TMergeCommandLine
{
    std::optional<TMergeOptions> Options;
    std::string Help;
};

// The command line of `zirpax-batch merge`, argv[0] being "merge".
TMergeCommandLine ParseMergeCommandLine(int argc, const char* const* argv);

// Why a plot cannot show this sweep, or nothing when it can.
std::optional<std::string> WhyNoPlot(const TSweep& sweep);

} // namespace zirpax::batch
