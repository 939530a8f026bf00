#include "Outputs.h"

#include "experiment/ExperimentText.h"
#include "plot/SensitivityPlot.h"
#include "runtime/FixedText.h"
#include "tables/Summary.h"
#include "tables/Table.h"

#include <cstdio>
#include <unistd.h>

namespace zirpax::batch {

TOutputs::TOutputs(const TOutputPaths& paths, const experiment::TExperiment& e,
                   std::optional<experiment::TShard> shard)
    : Paths(paths), Experiment(e), Shard(shard)
{
    // In the order typed, so that a message names the later of two outputs.
    for (const std::string& option : Paths.OutputsTyped) {
        TOutputFile& file = AllFiles.Add(Paths.PathOf(option), option);
        (option == "--csv"                ? Table
         : option == "--summary"          ? SummaryFile
         : option == "--sensitivity"      ? SensitivityFile
         : option == "--sensitivity-plot" ? SensitivityPlotFile
                                          : PlotFile) = &file;
    }
    if (!Paths.MoviePath.empty())
        MovieFile = &AllFiles.Add(Paths.MoviePath, "--movie");
    if (PlotFile)
        Plot.emplace(Experiment, Shard);
    if (SensitivityFile || SensitivityPlotFile)
        Sensitivity.emplace(Experiment);
}

std::optional<std::string> WhyNoSensitivity(const experiment::TExperiment& e)
{
    if (!e.Design || e.Design->Kind != sensitivity::TDesignKind::Sobol)
        return std::string("indices need the points of a Sobol design: give --design sobol:N "
                           "with a range in --persons, --anton or --berta");
    // Every point's numbers stay until the end; more than the machine holds would end in
    // the kernel killing the tool, or others, long after the options passed.
    const std::uint64_t bytes = experiment::TSensitivity::KeptBytes(e);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0 &&
        bytes / static_cast<std::uint64_t>(pageSize) >= static_cast<std::uint64_t>(pages))
        return "the indices of " + std::to_string(e.Configurations()) + " points would keep " +
               std::to_string((bytes + (1u << 30) - 1) >> 30) +
               " GiB, more than the memory of this machine; give a smaller N, or measure "
               "fewer steps with --every or --final";
    return std::nullopt;
}

void TOutputs::Begin()
{
    // The line that plays the experiment again; merge reads it back from every table.
    const std::string line = std::string(tables::ExperimentPrefix) +
                             experiment::WriteExperimentLine(Experiment, Shard) + "\n" +
                             tables::VersionLine();
    if (Table)
        Table->Write(line + std::string(tables::TableHeader));
    if (SummaryFile)
        SummaryFile->Write(line + tables::SummaryHeader());
    if (SensitivityFile)
        SensitivityFile->Write(line);
}

void TOutputs::Consume(const experiment::TRunResult& result)
{
    if (Current != result.Configuration) {
        EndConfiguration();
        Current = result.Configuration;
        Configuration = Experiment.Configuration(result.Configuration);
        if (SummaryFile || PlotFile)
            Statistics.emplace(Configuration.Start.PersonCount, Configuration.Steps);
    }
    if (Table) {
        if (!result.Rows.empty() || result.Steps.empty()) {
            Table->Write(result.Rows);
        } else {
            Rows.clear();
            tables::AppendRows(Rows, Experiment.Seed, Configuration, result.Run, result.Steps,
                               Experiment.Measure);
            Table->Write(Rows);
        }
    }
    if (Statistics || Sensitivity) {
        // Merge of thinned tables brings each run's outcome from the shards' summaries.
        const experiment::TRunOutcome outcome =
            result.Outcome ? *result.Outcome
                           : experiment::OutcomeOf(result.Steps, Configuration.StopWhen);
        if (SummaryFile)
            SummaryFile->Write(
                tables::SummaryRunRow(Experiment.Seed, Configuration, result.Run, outcome));
        if (Statistics)
            Statistics->Add(outcome);
        if (Experiment.Precision)
            Moments.Add(experiment::OutcomeNumbers(
                outcome, Experiment.Steps)[Experiment.Precision->Outcome]);
        if (Sensitivity)
            Sensitivity->Add(result.Configuration, result.Run, outcome, result.Steps);
    }
    if (Plot && Plot->WantsRuns())
        Plot->AddRun(result.Steps);
}

void TOutputs::EndConfiguration()
{
    if (!Current || !Statistics)
        return;
    if (SummaryFile)
        SummaryFile->Write(
            tables::SummaryStatisticsRows(Experiment.Seed, Configuration, *Statistics));
    if (SummaryFile && Experiment.Precision) {
        // The precision reached: the half-width of the 95 % interval of the mean in % of
        // the mean, in the column of the outcome it was set on.
        std::string row = tables::ConfigurationColumns(Experiment.Seed, Configuration);
        row += ",precision_pct";
        for (std::size_t i = 0; i < experiment::OutcomeColumns.size(); ++i) {
            row += ',';
            if (i == Experiment.Precision->Outcome) {
                row += FixedText(100 * sensitivity::RelativeHalfWidth(Moments), 2);
            }
        }
        SummaryFile->Write(row + "\n");
    }
    Moments = {};
    if (Plot)
        Plot->AddConfiguration(*Current, *Statistics);
    Statistics.reset();
}

void TOutputs::End(const std::atomic<bool>* stop)
{
    EndConfiguration();
    if (Plot)
        PlotFile->Write(Plot->Render(plot::PlotFormatOf(Paths.PlotPath)));
    if (Sensitivity) {
        // One computation for the table and the picture: the bootstrap is the costly part.
        const std::vector<sensitivity::TSensitivityRow> rows = Sensitivity->Indices(stop);
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        if (SensitivityFile)
            SensitivityFile->Write(tables::SensitivityTable(rows));
        if (SensitivityPlotFile)
            SensitivityPlotFile->Write(
                plot::RenderSensitivityPlot(plot::SensitivityPlotData(Experiment, rows),
                                            plot::PlotFormatOf(Paths.SensitivityPlotPath)));
    }
    AllFiles.Finish();
}

} // namespace zirpax::batch
