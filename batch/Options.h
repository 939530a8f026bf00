#pragma once

#include "Experiment.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zirpax::batch {

// A bad command line; the message is one line and names the option.
class EOptionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int MaxSteps = 65535; // the window's step counter is 16 bits wide
inline constexpr std::uint64_t MaxRuns = 4294967295u;
inline constexpr unsigned MaxThreads = 1024;

struct TBatchOptions
{
    TExperiment Experiment; // its Seed is meaningful only when SeedGiven
    bool SeedGiven = false;
    std::uint64_t Runs = 100;   // the whole experiment
    std::uint64_t FirstRun = 0; // this invocation's share of it
    std::uint64_t RunCount = 100;
    unsigned Threads = 1;
    std::string CsvPath; // empty: not written; "-": standard output
    std::string SummaryPath;
    std::string PlotPath;
};

// The result of reading the command line: either options to run with, or the help
// text that was asked for.
struct TCommandLine
{
    std::optional<TBatchOptions> Options;
    std::string Help;
};

// Reads and checks every option; throws EOptionError on the first fault. `cores` is
// the default for --threads.
TCommandLine ParseCommandLine(int argc, const char* const* argv, unsigned cores);

// The pieces, for the parser and for tests: a whole number low..high, and a cell "X,Y".
std::uint64_t ParseWhole(std::string_view text, std::string_view option, std::uint64_t low,
                         std::uint64_t high);
std::pair<int, int> ParseCell(std::string_view text, std::string_view option);

// One line that names the configuration, the runs and the seed, for every output.
std::string Describe(const TBatchOptions& options);

} // namespace zirpax::batch
