#pragma once

#include "OutputPaths.h"
#include "experiment/Runner.h"
#include "experiment/Sensitivity.h"
#include "experiment/Statistics.h"
#include "plot/ExperimentPlot.h"
#include "sensitivity/Precision.h"
#include "tables/OutputFile.h"
#include "tables/Sensitivity.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>

namespace zirpax::batch {

using tables::EOutputError;
using tables::TOutputFile;

// Why an experiment has no sensitivity indices, or none when it has them.
std::optional<std::string> WhyNoSensitivity(const experiment::TExperiment& e);

// Every output a command asks for, fed run by run in the experiment's order: the table,
// the summary, the plot and the sensitivity indices with their plot. Playing an
// experiment and merging shards both feed it, so both write the same bytes.
class TOutputs final : public experiment::TRunConsumer
{
public:
    // Looks at every output, in the order typed, before anything is created: a path that
    // cannot be written, or two outputs naming one file, throw EOutputError and leave
    // everything untouched. `shard`, when given, is written into the outputs. `e` is the
    // command's, read once, and outlives the outputs.
    TOutputs(const TOutputPaths& paths, const experiment::TExperiment& e,
             std::optional<experiment::TShard> shard);

    bool WantsTable() const { return File(TOutputKind::Table) != nullptr; }
    // Whether the table is gzip-compressed, one member per run.
    bool CompressesTable() const { return WantsTable() && File(TOutputKind::Table)->Compresses(); }
    // Whether the plot needs every step of every run (one configuration).
    bool WantsRuns() const { return Plot && Plot->WantsRuns(); }
    // Whether the summary, the statistics, the plot or the sensitivity indices need each
    // run's outcome.
    bool WantsOutcomes() const
    {
        return File(TOutputKind::Summary) || WantsStatistics() || Sensitivity.has_value();
    }
    // Whether the sensitivity indices (their table or their plot) need each run's steps.
    bool WantsSteps() const { return Sensitivity.has_value(); }
    // The movie's file, written by the recording rather than run by run; or none.
    TOutputFile* Movie() const { return File(TOutputKind::Movie); }
    // Every file, to open, commit or discard together.
    tables::TOutputFiles& Files() { return AllFiles; }
    const tables::TOutputFiles& Files() const { return AllFiles; }

    // Writes the first lines: the experiment's line and the header.
    void Begin();
    // How the workers format a run's rows: at the table's cadence, or with `everyStep`
    // and no table every step (for the kept runs); none when nothing needs rows.
    experiment::TRowFormat RowFormat(bool everyStep = false) const;
    // Takes the next run; a result without table rows gets them formatted here.
    void Consume(const experiment::TRunResult& result) override;
    // With --runs auto: the precision the configuration under way reached.
    void Reached(const sensitivity::TRunningMoments& moments) override;
    // Completes every output and flushes it to the disk, still under its temporary name;
    // once `stop` is set it leaves off, and the outputs are only fit to be discarded.
    void End(const std::atomic<bool>* stop = nullptr);
    // The threads the sensitivity indices may take at the end; one unless told.
    void UseThreads(unsigned threads) { Threads = threads; }

private:
    void EndConfiguration();
    // Whether the statistics of each point are needed, as a table or for the plot.
    bool WantsStatistics() const
    {
        return File(TOutputKind::Statistics) || File(TOutputKind::Plot);
    }

    TOutputPaths Paths;
    const experiment::TExperiment& Experiment;
    std::optional<experiment::TShard> Shard;
    tables::TOutputFiles AllFiles;
    // Each output's file, by its kind; none where not asked for.
    std::array<TOutputFile*, OutputKinds> ByKind{};
    TOutputFile* File(TOutputKind kind) const { return ByKind[static_cast<std::size_t>(kind)]; }
    std::optional<plot::TExperimentPlot> Plot;
    std::optional<experiment::TSensitivity> Sensitivity;
    unsigned Threads = 1;
    std::string Member; // a run's rows compressed here, for those the workers did not
    // The configuration under way and its statistics.
    std::optional<std::uint64_t> Current;
    experiment::TConfiguration Configuration;
    std::optional<experiment::TOutcomeStatistics> Statistics;
    // With --runs auto, the precision of the configuration under way, in % of the mean.
    double ReachedPercent = 0;
    std::string Rows;
};

} // namespace zirpax::batch
