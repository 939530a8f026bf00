#include "Resume.h"

#include "experiment/ExperimentText.h"
#include "runtime/Quoted.h"

namespace zirpax::batch {

std::string FirstOutputOf(const TBatchOptions& o)
{
    return o.OutputsTyped.empty() ? o.MoviePath : o.PathOf(o.OutputsTyped.front());
}

std::string CommandIdentity(const TBatchOptions& o)
{
    // Each output as the file it names, seen from where the runs are kept, so that
    // "./t.csv" and "t.csv" are one command.
    const std::string first = FirstOutputOf(o);
    std::string identity = experiment::WriteExperimentLine(o, o.SeedGiven ? o.Experiment.Seed : 0);
    if (!o.SeedGiven)
        identity += " (a seed from the clock)";
    for (const TOutputKind kind : o.OutputsTyped) {
        identity += ' ';
        identity += OutputRow(kind).Option;
        identity += ' ' + Escaped(tables::OutputSpelling(o.PathOf(kind), first));
    }
    if (!o.MoviePath.empty())
        identity += " --movie " + Escaped(tables::OutputSpelling(o.MoviePath, first)) +
                    " --movie-run " + std::to_string(o.Movie.Run) + " --movie-every " +
                    std::to_string(o.Movie.Every) + " --movie-delay " +
                    std::to_string(o.Movie.DelayMs);
    return identity;
}

std::string KeptRunsPathOf(const TBatchOptions& o)
{
    return tables::KeptRunsPath(FirstOutputOf(o));
}

std::optional<std::uint64_t> KeptSeed(const TBatchOptions& o)
{
    // Only the file's first lines are read; what each run keeps does not matter here.
    return tables::TKeptRuns(KeptRunsPathOf(o), CommandIdentity(o), std::nullopt, false).KeptSeed();
}

void TKeepingConsumer::Consume(const experiment::TRunResult& result)
{
    Outputs.Consume(result);
    if (!Kept)
        return;
    // Packed by the worker that played it, unless the plan left that to here.
    if (!result.Kept.empty())
        Kept->AddPacked(result.Kept);
    else
        Kept->Add(result, result.Rows, Outputs.WantsOutcomes() ? result.Outcome : std::nullopt);
}

} // namespace zirpax::batch
