#pragma once

#include "Experiment.h"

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

struct TBatchOptions
{
    TExperiment Experiment; // its Seed is meaningful only when SeedGiven
    bool SeedGiven = false;
    std::uint64_t Runs = 100;   // the whole experiment
    std::uint64_t FirstRun = 0; // this invocation's share of it
    std::uint64_t RunCount = 100;
    unsigned Threads = 1; // already capped at the cores
    std::string CsvPath;  // empty: not written; "-": standard output
    std::string SummaryPath;
    std::string PlotPath;
    // The output options given, in the order they were typed, so that messages follow it.
    std::vector<std::string> OutputsTyped;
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

// One line that names the configuration, the runs and the seed, for every output.
std::string Describe(const TBatchOptions& options);

} // namespace zirpax::batch
