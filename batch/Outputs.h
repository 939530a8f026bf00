#pragma once

#include "Options.h"
#include "experiment/Runner.h"
#include "experiment/Statistics.h"
#include "plot/ExperimentPlot.h"
#include "tables/OutputFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zirpax::batch {

using tables::EOutputError;
using tables::TOutputFile;

// Every output a command asks for, fed run by run in the experiment's order: the table,
// the summary and the plot. Playing an experiment and merging shards both feed it, so
// both write the same bytes.
class TOutputs final : public experiment::TRunConsumer
{
public:
    // Looks at every output, in the order typed, before anything is created: a path that
    // cannot be written, or two outputs naming one file, throw EOutputError and leave
    // everything untouched. `shard`, when given, is written into the outputs.
    TOutputs(const TOutputPaths& paths, const experiment::TExperiment& e,
             std::optional<experiment::TShard> shard);

    bool WantsTable() const { return Table != nullptr; }
    // The movie's file, written by the recording rather than run by run; or none.
    TOutputFile* Movie() const { return MovieFile.get(); }
    bool AnyOnTerminal() const;
    // Whether an output goes out as it is written (standard output, a pipe), where a
    // failure half-way cannot be taken back.
    bool AnyStreams() const;

    // Creates the temporaries; a failure leaves nothing behind.
    void Open(const std::function<void()>& beforeTerminalWrite);
    // Writes the first lines: the experiment's line and the header.
    void Begin();
    // Takes the next run; a result without table rows gets them formatted here.
    void Consume(const experiment::TRunResult& result) override;
    // Completes every output and flushes it to the disk, still under its temporary name.
    void End();
    void Commit();
    void DiscardAll() noexcept;

private:
    std::vector<TOutputFile*> Files() const;
    void EndConfiguration();

    TOutputPaths Paths;
    experiment::TExperiment Experiment;
    std::optional<experiment::TShard> Shard;
    std::unique_ptr<TOutputFile> Table;
    std::unique_ptr<TOutputFile> SummaryFile;
    std::unique_ptr<TOutputFile> PlotFile;
    std::unique_ptr<TOutputFile> MovieFile;
    std::optional<plot::TExperimentPlot> Plot;
    // The configuration under way and its statistics.
    std::optional<std::uint64_t> Current;
    experiment::TConfiguration Configuration;
    std::optional<experiment::TOutcomeStatistics> Statistics;
    std::string Rows;
};

} // namespace zirpax::batch
