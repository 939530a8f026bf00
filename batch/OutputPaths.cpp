/*
 * Ties each output kind to its option, its allowed file endings, the member of TOutputPaths that
 * keeps its path, and its help for playing and merging. OutputRow finds a kind's row, and PathOf
 * follows that row's member pointer into the object it is called on. SensitivityOption walks the
 * typed order instead and takes only the spelling from the table. The table is filled during
 * static initialisation, so a static initialiser in another file must not rely on it.
 */
#include "OutputPaths.h"

#include <algorithm>

namespace zirpax::batch {

namespace {

constexpr std::string_view CsvHelp =
    "Table, one row per configuration, run and step ('-': standard output; a name ending in "
    ".gz: gzip)";

constexpr std::string_view StatisticsHelp =
    "Statistics over each point's runs, one row per point, outcome and statistic, at full "
    "precision ('-': standard output; .gz: gzip)";

// Each TOutputKind needs its row here, since OutputRow has no answer for a kind without one. A new
// kind also needs a larger OutputKinds, which sizes the array TOutputs indexes by kind.
const std::vector<TOutputRow> Rows{
    {TOutputKind::Table, "--csv", {}, &TOutputPaths::CsvPath, CsvHelp, CsvHelp},
    {TOutputKind::Summary,
     "--summary",
     {},
     &TOutputPaths::SummaryPath,
     "Summary, one row per point and run: its outcomes ('-': standard output; .gz: gzip). "
     "Without another output it goes to standard output",
     "Summary, one row per point and run: its outcomes ('-': standard output; .gz: gzip). "
     "Without another output it goes to standard output"},
    {TOutputKind::Statistics,
     "--statistics",
     {},
     &TOutputPaths::StatisticsPath,
     StatisticsHelp,
     StatisticsHelp},
    {TOutputKind::Plot,
     "--plot",
     {".svg", ".png"},
     &TOutputPaths::PlotPath,
     "One configuration: mean shares per step with their 10-90 % band. A sweep of one input: "
     "that input against the step that reached Berta and the final shares. A picture, never "
     "gzip",
     "Plot of the experiment, as zirpax-batch --plot draws it (a picture, never gzip)"},
    {TOutputKind::Sensitivity,
     "--sensitivity",
     {},
     &TOutputPaths::SensitivityPath,
     "Sobol design only: first- and total-order indices of every factor with bootstrap 95 % "
     "intervals and the share of variance from the runs alone, for each outcome and for the "
     "shares of carriers and deniers at every measured step ('-': standard output; .gz: "
     "gzip); not of a shard: merge makes it from the shards",
     "Sobol design only: first- and total-order indices of every factor with bootstrap 95 % "
     "intervals and the share of variance from the runs alone, for each outcome and for the "
     "shares of carriers and deniers at every measured step ('-': standard output; .gz: "
     "gzip)"},
    {TOutputKind::SensitivityPlot,
     "--sensitivity-plot",
     {".svg", ".png"},
     &TOutputPaths::SensitivityPlotPath,
     "Sobol design only: a picture of the first- and total-order indices of every factor for "
     "the shares of carriers and deniers over the measured steps, with their 95 % intervals "
     "as bands and the share of variance from the runs alone dashed: the rows of "
     "--sensitivity, which need not be given. Never gzip; not of a shard",
     "Sobol design only: a picture of the first- and total-order indices of every factor for "
     "the shares of carriers and deniers over the measured steps, with their 95 % intervals "
     "as bands and the share of variance from the runs alone dashed: the rows of "
     "--sensitivity, which need not be given. Never gzip"},
    {TOutputKind::Movie,
     "--movie",
     {".gif"},
     &TOutputPaths::MoviePath,
     "An animated GIF of one run as the window shows its field: the start picture, then the "
     "field after every K-th step. One configuration only",
     {}},
};

} // namespace

const std::vector<TOutputRow>& OutputRows()
{
    return Rows;
}

const TOutputRow& OutputRow(TOutputKind kind)
{
    // Compares each row's Kind with the one asked for and dereferences the match unchecked. The
    // reference points into the static table, so callers may keep it.
    return *std::ranges::find(Rows, kind, &TOutputRow::Kind);
}

const std::string& TOutputPaths::PathOf(TOutputKind kind) const
{
    // For TOutputKind::Plot the row holds &TOutputPaths::PlotPath, so this reads PlotPath of this
    // object; the reference lives no longer than the object.
    return this->*OutputRow(kind).Path;
}

std::string SensitivityOption(const TOutputPaths& o)
{
    // Typed as Table, SensitivityPlot, Sensitivity, the loop skips the first and returns
    // "--sensitivity-plot".
    for (const TOutputKind kind : o.OutputsTyped)
        if (kind == TOutputKind::Sensitivity || kind == TOutputKind::SensitivityPlot)
            return std::string(OutputRow(kind).Option);
    // With neither typed, the caller still gets an option to name.
    return "--sensitivity";
}

} // namespace zirpax::batch
