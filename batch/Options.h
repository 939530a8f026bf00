#pragma once

#include "experiment/Experiment.h"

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

// The files a command writes; shared by playing an experiment and merging one.
struct TOutputPaths
{
    std::string CsvPath; // empty: not written; "-": standard output
    std::string SummaryPath;
    std::string PlotPath;
    std::string SensitivityPath;     // the indices of a Sobol design
    std::string SensitivityPlotPath; // their picture over the steps
    std::string MoviePath;           // a GIF of one run; empty: none
    // The output options given, in the order they were typed, so that messages follow it.
    std::vector<std::string> OutputsTyped;
    // The path of the output option `option` (--csv, --summary, --plot, --sensitivity,
    // --sensitivity-plot).
    const std::string& PathOf(const std::string& option) const
    {
        return option == "--csv"                ? CsvPath
               : option == "--summary"          ? SummaryPath
               : option == "--sensitivity"      ? SensitivityPath
               : option == "--sensitivity-plot" ? SensitivityPlotPath
                                                : PlotPath;
    }
    // Whether the indices of a Sobol design are asked for, as a table or a picture.
    bool WantsSensitivity() const
    {
        return !SensitivityPath.empty() || !SensitivityPlotPath.empty();
    }
    // Check everything and print the plan on standard output; play and write nothing.
    bool DryRun = false;
};

// Of --sensitivity and --sensitivity-plot, the first typed: the one a refusal names.
std::string SensitivityOption(const TOutputPaths& o);

// The run a movie records, and how.
struct TMovieOptions
{
    std::uint64_t Run = 0; // of the one configuration
    int Every = 1;         // a frame after every Every-th step
    int DelayMs = 100;     // between frames
};

struct TBatchOptions : TOutputPaths
{
    experiment::TExperiment Experiment; // its Seed is meaningful only when SeedGiven
    bool SeedGiven = false;
    std::optional<experiment::TShard> Shard; // when --shard was given
    unsigned Threads = 1;                    // already capped at the cores
    TMovieOptions Movie;                     // meaningful only with a MoviePath
    bool Resume = false; // go on from what an interrupted run of this command kept
};

// The result of reading a command line: either options to run with, or the text that
// was asked for instead, the help or the version.
template <class TOptions> struct TCommandLine
{
    std::optional<TOptions> Options;
    std::string Help;
};

// Reads and checks every option, each value once; throws EOptionError on the first
// fault in the order the arguments were typed. `cores` is the default and the cap of
// --threads.
TCommandLine<TBatchOptions> ParseCommandLine(int argc, const char* const* argv, unsigned cores);

struct TMergeOptions : TOutputPaths
{
    std::vector<std::string> Tables;
};

// The command line of `zirpax-batch merge`, argv[0] being "merge".
TCommandLine<TMergeOptions> ParseMergeCommandLine(int argc, const char* const* argv);

} // namespace zirpax::batch
