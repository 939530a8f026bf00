#include "Outputs.h"

#include "Pictures.h"
#include "experiment/ExperimentText.h"
#include "tables/GzipWriter.h"
#include "tables/Statistics.h"
#include "tables/Summary.h"
#include "tables/Table.h"

#include <cstdio>
#include <unistd.h>

namespace zirpax::batch {

TOutputs::TOutputs(const TOutputPaths& paths, const experiment::TExperiment& e,
                   std::optional<experiment::TShard> shard)
    : Paths(paths), Experiment(e), Shard(shard)
{
    // In the order typed, so that a message names the later of two outputs; the movie last.
    std::vector<TOutputKind> kinds = Paths.OutputsTyped;
    if (!Paths.MoviePath.empty())
        kinds.push_back(TOutputKind::Movie);
    for (const TOutputKind kind : kinds)
        ByKind[static_cast<std::size_t>(kind)] =
            &AllFiles.Add(Paths.PathOf(kind), std::string(OutputRow(kind).Option));
    if (File(TOutputKind::Plot))
        Plot.emplace(Experiment, Shard);
    if (Paths.WantsSensitivity())
        Sensitivity.emplace(Experiment);
}

std::optional<std::string> WhyNoSensitivity(const experiment::TExperiment& e)
{
    const experiment::TDesignPoints* design = e.Design();
    if (!design || design->Ranges().Design.Kind != sensitivity::TDesignKind::Sobol)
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
    if (TOutputFile* table = File(TOutputKind::Table))
        table->Write(line + std::string(tables::TableHeader));
    if (TOutputFile* summary = File(TOutputKind::Summary))
        summary->Write(line + tables::SummaryHeader());
    if (TOutputFile* statistics = File(TOutputKind::Statistics))
        statistics->Write(line + tables::StatisticsHeader());
    if (TOutputFile* sensitivity = File(TOutputKind::Sensitivity))
        sensitivity->Write(line);
}

namespace {

// A run's rows of the table: the one place they are formatted, by a worker or below.
void AppendRunRows(std::string& rows, const experiment::TExperiment& e,
                   const experiment::TConfiguration& c, const experiment::TRunResult& result,
                   experiment::TCadence cadence)
{
    tables::AppendRows(rows, result.Configuration, e.Seed, c, result.Run, result.Steps, cadence);
}

} // namespace

experiment::TRowFormat TOutputs::RowFormat(bool everyStep) const
{
    if (!WantsTable() && !everyStep)
        return {};
    const experiment::TCadence cadence = WantsTable() ? Experiment.Measure : experiment::TCadence{};
    return [cadence](std::string& rows, const experiment::TExperiment& e,
                     const experiment::TConfiguration& c, const experiment::TRunResult& result) {
        AppendRunRows(rows, e, c, result, cadence);
    };
}

void TOutputs::Consume(const experiment::TRunResult& result)
{
    if (Current != result.Configuration) {
        EndConfiguration();
        Current = result.Configuration;
        Configuration = Experiment.Configuration(result.Configuration);
        if (WantsStatistics())
            Statistics.emplace(Configuration.Start.PersonCount, Configuration.Steps);
    }
    if (TOutputFile* table = File(TOutputKind::Table)) {
        const std::string* rows = &result.Rows;
        if (result.Rows.empty() && !result.Steps.empty()) {
            // Rows the workers did not format: a merge's or a resumed command's.
            Rows.clear();
            AppendRunRows(Rows, Experiment, Configuration, result, Experiment.Measure);
            rows = &Rows;
        }
        if (!table->Compresses()) {
            table->Write(*rows);
        } else if (!result.Member.empty()) {
            table->WriteMember(result.Member);
        } else {
            // One member per run, as the workers pack it, so that a merge or a resumed
            // command writes the bytes of one command played through.
            Member.clear();
            tables::AppendGzipMember(*rows, Member);
            table->WriteMember(Member);
        }
    }
    if (WantsOutcomes()) {
        // The runner's workers, and merge of thinned tables, bring each run's outcome.
        const experiment::TRunOutcome outcome =
            result.Outcome ? *result.Outcome
                           : experiment::OutcomeOf(result.Steps, Configuration.StopWhen);
        if (TOutputFile* summary = File(TOutputKind::Summary))
            summary->Write(tables::SummaryRunRow(result.Configuration, Experiment.Seed,
                                                 Configuration, result.Run, outcome));
        if (Statistics)
            Statistics->Add(outcome);
        if (Sensitivity)
            Sensitivity->Add(result.Configuration, result.Run, outcome, result.Steps);
    }
    if (Plot && Plot->WantsRuns())
        Plot->AddRun(result.Steps);
}

void TOutputs::Reached(const sensitivity::TRunningMoments& moments)
{
    ReachedPercent = 100 * sensitivity::RelativeHalfWidth(moments);
}

void TOutputs::EndConfiguration()
{
    if (!Current || !Statistics)
        return;
    if (TOutputFile* table = File(TOutputKind::Statistics)) {
        // With --runs auto, the precision reached, in the rows of the outcome it was set on.
        std::optional<tables::TReachedPrecision> reached;
        if (Experiment.Precision)
            reached = tables::TReachedPrecision{Experiment.Precision->Outcome, ReachedPercent};
        table->Write(
            tables::StatisticsRows(*Current, Experiment.Seed, Configuration, *Statistics, reached));
    }
    if (Plot)
        Plot->AddConfiguration(*Current, *Statistics);
    Statistics.reset();
}

void TOutputs::End(const std::atomic<bool>* stop)
{
    EndConfiguration();
    if (Plot)
        File(TOutputKind::Plot)
            ->Write(Pictures().RenderPlot(*Plot, plot::PlotFormatOf(Paths.PlotPath)));
    if (Sensitivity) {
        // One computation for the table and the picture: the bootstrap is the costly part.
        const std::vector<sensitivity::TSensitivityRow> rows = Sensitivity->Indices(stop, Threads);
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        if (TOutputFile* table = File(TOutputKind::Sensitivity))
            table->Write(tables::SensitivityTable(rows));
        if (TOutputFile* picture = File(TOutputKind::SensitivityPlot))
            picture->Write(Pictures().RenderSensitivityPlot(
                Experiment, rows, plot::PlotFormatOf(Paths.SensitivityPlotPath)));
    }
    AllFiles.Finish();
}

} // namespace zirpax::batch
