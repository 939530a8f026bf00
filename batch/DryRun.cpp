#include "DryRun.h"

#include "CommandEnd.h"
#include "experiment/ExperimentText.h"
#include "plot/ExperimentPlot.h"
#include "runtime/Quoted.h"

namespace zirpax::batch {

namespace {

// "pairs 4..7 (4 runs)", of the pairs a shard plays.
std::string PairsText(std::uint64_t begin, std::uint64_t end)
{
    return "pairs " + std::to_string(begin) + ".." +
           (end > begin ? std::to_string(end - 1) : std::string("-")) + " (" +
           std::to_string(end - begin) + " runs)";
}

// What the command would do with the runs an interrupted run of it kept.
std::string KeptPlan(const tables::TKeptRuns& kept, bool resume, const experiment::TExperiment& e,
                     const std::optional<experiment::TShard>& shard)
{
    const std::string file = Quoted(kept.Path());
    if (!resume) {
        bool found = true;
        try {
            found = kept.KeptSeed().has_value();
        } catch (const tables::EResumeError&) {
            // Another command's or version's: replaced all the same.
        }
        return found ? "kept runs: " + file + " holds the runs of an interrupted command; " +
                           "without --resume they are replaced"
                     : "kept runs: none in " + file;
    }
    const experiment::TShard part = shard.value_or(experiment::TShard{});
    const std::uint64_t begin = part.Begin(e.Pairs());
    const std::uint64_t end = part.End(e.Pairs());
    const std::uint64_t taken = kept.Count(begin, end, e);
    return "resume: " + std::to_string(taken) + " runs kept in " + file + " are taken, " +
           std::to_string(end - begin - taken) + " are played";
}

void AddOutputs(std::vector<std::string>& lines, const TOutputs& outputs)
{
    for (const auto& file : outputs.Files().All())
        lines.push_back("output " + file->Named() + ": " + file->Plan());
}

} // namespace

std::vector<std::string> ExperimentPlan(const experiment::TExperiment& e, bool seedKnown,
                                        const std::optional<experiment::TShard>& shard)
{
    std::vector<std::string> lines;
    if (seedKnown)
        lines.push_back("experiment: " + experiment::WriteExperimentLine(e, shard));
    else
        lines.push_back("experiment: no --seed; a real run takes one from the clock");
    lines.push_back("configurations: " + std::to_string(e.Configurations()));
    for (std::uint64_t c = 0; c < e.Configurations(); ++c)
        lines.push_back("  " + DescribeConfiguration(e.Configuration(c)));
    const experiment::TShard part = shard.value_or(experiment::TShard{});
    lines.push_back("runs per configuration: " + std::to_string(e.Runs) +
                    ", steps per run: " + std::to_string(e.Steps));
    lines.push_back("pairs (configuration, run): " + std::to_string(e.Pairs()));
    lines.push_back("shard: " + std::to_string(part.Index) + "/" + std::to_string(part.Count) +
                    ", " + PairsText(part.Begin(e.Pairs()), part.End(e.Pairs())));
    const std::optional<std::string> why = plot::WhyNoPlot(e);
    lines.push_back(why ? "plot: not possible: " + *why : std::string("plot: possible"));
    const std::optional<std::string> noIndices = WhyNoSensitivity(e);
    lines.push_back(noIndices ? "sensitivity: not possible: " + *noIndices
                              : std::string("sensitivity: possible"));
    return lines;
}

std::vector<std::string> PlayPlan(const TBatchOptions& o, bool seedKnown,
                                  const tables::TKeptRuns* kept, const TOutputs& outputs)
{
    std::vector<std::string> lines = ExperimentPlan(o.Experiment, seedKnown, o.Shard);
    lines.push_back("threads: " + std::to_string(o.Threads));
    if (kept)
        lines.push_back(KeptPlan(*kept, o.Resume, o.Experiment, o.Shard));
    AddOutputs(lines, outputs);
    if (!o.MoviePath.empty())
        lines.push_back("movie: run " + std::to_string(o.Movie.Run) + ", a frame every " +
                        std::to_string(o.Movie.Every) + " steps, " +
                        std::to_string(o.Movie.DelayMs) + " ms each");
    return lines;
}

std::vector<std::string> MergePlan(const tables::TMergePlan& tables, const TOutputs& outputs)
{
    std::vector<std::string> lines =
        ExperimentPlan(tables.Tables.front().Experiment, true, std::nullopt);
    for (const auto& [name, file] : tables.Files)
        lines.push_back("table: " + Quoted(name));
    AddOutputs(lines, outputs);
    return lines;
}

int PrintPlan(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return Answer(text, "the plan");
}

} // namespace zirpax::batch
