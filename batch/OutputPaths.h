#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirpax::batch {

// The outputs a command may write, in the order of OutputRows.
enum class TOutputKind
{
    Table,
    Summary,
    Statistics, // over each point's runs
    Plot,
    Sensitivity,     // the indices of a Sobol design
    SensitivityPlot, // their picture over the steps
    Movie            // a GIF of one run
};
inline constexpr std::size_t OutputKinds = 7;

// The files a command writes; shared by playing an experiment and merging one.
struct TOutputPaths
{
    std::string CsvPath; // empty: not written; "-": standard output
    std::string SummaryPath;
    std::string StatisticsPath;
    std::string PlotPath;
    std::string SensitivityPath;
    std::string SensitivityPlotPath;
    std::string MoviePath;
    // The output options given but the movie, in the order they were typed, so that
    // messages follow it.
    std::vector<TOutputKind> OutputsTyped;
    // Check everything and print the plan on standard output; play and write nothing.
    bool DryRun = false;

    const std::string& PathOf(TOutputKind kind) const;
    // Whether the indices of a Sobol design are asked for, as a table or a picture.
    bool WantsSensitivity() const
    {
        return !SensitivityPath.empty() || !SensitivityPlotPath.empty();
    }
};

// One output: its option, the endings its name must have (none: any name, '-' for
// standard output and .gz for gzip), where its path is kept, and its help when playing
// and when merging (none: not merge's).
struct TOutputRow
{
    TOutputKind Kind;
    std::string_view Option;
    std::vector<std::string_view> Endings;
    std::string TOutputPaths::*Path;
    std::string_view PlayHelp;
    std::string_view MergeHelp;
};

// Every output, one row each.
const std::vector<TOutputRow>& OutputRows();
const TOutputRow& OutputRow(TOutputKind kind);

// Of --sensitivity and --sensitivity-plot, the first typed: the one a refusal names.
std::string SensitivityOption(const TOutputPaths& o);

} // namespace zirpax::batch
