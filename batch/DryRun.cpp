/*
 * Describes a play or a merge without carrying it out, estimates how long a play would take, and
 * writes an experiment's options as a config file. The plan functions build plain lines:
 * PlayPlan() and MergePlan() both start from ExperimentPlan() and append what is their own, and
 * PrintPlan() writes the result out. EstimateTime() does play a few runs, through
 * SecondsPerStep(), and scales the measured time up to the whole play. WriteExperimentFile() puts
 * the text of ExperimentFileText() in place through an output file that is committed only after it
 * is finished.
 */
#include "DryRun.h"

#include "CommandEnd.h"
#include "Interrupts.h"
#include "Progress.h"
#include "experiment/ExperimentText.h"
#include "experiment/Runner.h"
#include "plot/ExperimentPlot.h"
#include "runtime/Quoted.h"
#include "tables/OutputFile.h"
#include "tables/Table.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <set>

namespace zirpax::batch {

namespace {

// "pairs 4..7 (4 runs)", of the pairs a shard plays.
std::string PairsText(std::uint64_t begin, std::uint64_t end)
{
    // `end` is exclusive. An empty shard with begin and end both 4 reads "pairs 4..- (0 runs)";
    // end - 1 would name a pair before the shard, or wrap round when end is 0.
    return "pairs " + std::to_string(begin) + ".." +
           (end > begin ? std::to_string(end - 1) : std::string("-")) + " (" +
           std::to_string(end - begin) + " runs)";
}

// What the command would do with the runs an interrupted run of it kept.
std::string KeptPlan(const tables::TKeptRuns& kept, bool resume, const experiment::TExperiment& e,
                     const std::optional<experiment::TShard>& shard)
{
    const std::string file = Quoted(kept.Path());
    // Without --resume only the presence of kept runs matters, so a file that KeptSeed() refuses
    // still counts as found. With --resume an EResumeError is not caught here and goes to the
    // caller.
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
    // Only kept runs inside this shard's pairs count, so `taken` must not exceed end - begin or
    // the unsigned subtraction below wraps. With 40 pairs in the shard and 15 of them kept, 15 are
    // taken and 25 are played.
    const std::uint64_t taken = kept.Count(begin, end, e);
    return "resume: " + std::to_string(taken) + " runs kept in " + file + " are taken, " +
           std::to_string(end - begin - taken) + " are played";
}

// Up to this many configurations are listed; of more, the first few and the last.
constexpr std::uint64_t ListedConfigurations = 8;
constexpr std::uint64_t FirstConfigurations = 3;

// "200..5000 (25 values)", or the one value alone.
template <class T, class Text> std::string ValuesText(const std::set<T>& values, Text text)
{
    // The set is sorted, so its first and last elements are the smallest and largest value. It
    // must not be empty, as both are dereferenced.
    if (values.size() == 1)
        return text(*values.begin());
    return text(*values.begin()) + ".." + text(*values.rbegin()) + " (" +
           std::to_string(values.size()) + " values)";
}

// "4 cells, X 0..30, Y 10..59", or the one cell alone.
std::string CellsText(const std::set<std::pair<int, int>>& cells)
{
    if (cells.size() == 1)
        return std::to_string(cells.begin()->first) + "," + std::to_string(cells.begin()->second);
    // The X and Y ranges are taken apart from each other, so they bound the cells without saying
    // that each cell between is used: (0,10) and (30,59) give "2 cells, X 0..30, Y 10..59".
    std::set<int> xs, ys;
    for (const auto& [x, y] : cells)
        xs.insert(x), ys.insert(y);
    const auto number = [](int v) { return std::to_string(v); };
    return std::to_string(cells.size()) + " cells, X " + number(*xs.begin()) + ".." +
           number(*xs.rbegin()) + ", Y " + number(*ys.begin()) + ".." + number(*ys.rbegin());
}

// The configurations summed up: a few of them, and the values each input takes.
void AddConfigurations(std::vector<std::string>& lines, const experiment::TExperiment& e)
{
    const std::uint64_t count = e.Configurations();
    lines.push_back("configurations: " + std::to_string(count));
    // Eight configurations are all listed. Of nine, numbers 0 to 2 come first, then "... 5 more"
    // in the place of number 3, then number 8: 3 + 5 + 1 = 9.
    for (std::uint64_t c = 0; c < count; ++c) {
        if (count <= ListedConfigurations || c < FirstConfigurations || c + 1 == count)
            lines.push_back("  " + DescribeConfiguration(e.Configuration(c)));
        else if (c == FirstConfigurations)
            lines.push_back("  ... " + std::to_string(count - FirstConfigurations - 1) + " more");
    }
    // Sets drop the repeats, since a sweep over one input gives the same value of another in many
    // configurations. The loop goes through every configuration, the unlisted ones too.
    std::set<std::int32_t> persons;
    std::set<std::pair<int, int>> anton, berta;
    for (std::uint64_t c = 0; c < count; ++c) {
        const experiment::TConfiguration configuration = e.Configuration(c);
        persons.insert(configuration.Start.PersonCount);
        anton.insert({configuration.Anton().X, configuration.Anton().Y});
        berta.insert({configuration.Berta().X, configuration.Berta().Y});
    }
    lines.push_back("inputs: persons " +
                    ValuesText(persons, [](std::int32_t n) { return std::to_string(n); }) +
                    "; Anton " + CellsText(anton) + "; Berta " + CellsText(berta));
}

// Counts the steps the calibration's runs played.
class TStepCounter final : public experiment::TRunConsumer
{
public:
    // Counts the steps a run really has, which can be fewer than the plan asked for when the run
    // stops sooner.
    void Consume(const experiment::TRunResult& result) override { Steps += result.Steps.size(); }
    std::uint64_t Steps = 0;
};

void AddOutputs(std::vector<std::string>& lines, const TOutputs& outputs)
{
    for (const auto& file : outputs.Files().All())
        lines.push_back("output " + file->Named() + ": " + file->Plan());
}

} // namespace

// The lines depend on the arguments alone, with no clock read and nothing timed. Without a known
// seed the experiment's line is left out, as a real run would take another seed and the line would
// not describe it.
std::vector<std::string> ExperimentPlan(const experiment::TExperiment& e, bool seedKnown,
                                        const std::optional<experiment::TShard>& shard)
{
    std::vector<std::string> lines;
    if (seedKnown)
        lines.push_back("experiment: " + experiment::WriteExperimentLine(e, shard));
    else
        lines.push_back("experiment: no --seed; a real run takes one from the clock");
    AddConfigurations(lines, e);
    const experiment::TShard part = shard.value_or(experiment::TShard{});
    lines.push_back("runs per configuration: " + std::to_string(e.Runs) +
                    ", steps per run: " + std::to_string(e.Steps));
    lines.push_back("pairs (configuration, run): " + std::to_string(e.Pairs()));
    lines.push_back("shard: " + std::to_string(part.Index) + "/" + std::to_string(part.Count) +
                    ", " + PairsText(part.Begin(e.Pairs()), part.End(e.Pairs())));
    // Both questions answer with the reason against, so an empty optional means possible.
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
    // The first table speaks for the experiment of them all, so the plan needs at least one table.
    // The seed counts as known, and no shard is passed because the merge covers the whole
    // experiment.
    std::vector<std::string> lines =
        ExperimentPlan(tables.Tables.front().Experiment, true, std::nullopt);
    for (const auto& [name, file] : tables.Files)
        lines.push_back("table: " + Quoted(name));
    AddOutputs(lines, outputs);
    return lines;
}

namespace {

// Seconds a step of configuration `c` takes on one thread, from a few steps of its first
// runs; none when interrupted. `steps` counts the steps timed.
std::optional<double> SecondsPerStep(const experiment::TExperiment& e, std::uint64_t c,
                                     std::uint64_t& steps)
{
    // A copy with fewer steps is timed; the experiment itself stays as it is. At most 4 runs of
    // 100 steps are played, 400 steps for a configuration.
    experiment::TExperiment timed = e;
    timed.Steps = std::min(e.Steps, CalibrationSteps);
    experiment::TRunPlan plan(timed);
    // Pairs are numbered configuration by configuration, so those of `c` start at c * Runs: with
    // 50 runs each, configuration 2 starts at pair 100 and pairs 100..103 are timed.
    plan.Begin = c * e.Runs;
    plan.End = plan.Begin + std::min<std::uint64_t>(e.Runs, CalibrationRuns);
    plan.Threads = 1;
    plan.Stop = &InterruptFlag();
    TStepCounter counter;
    const auto start = std::chrono::steady_clock::now();
    experiment::RunExperiment(plan, counter);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An interrupted timing is thrown away rather than scaled up, and no steps at all would mean a
    // division by zero.
    if (InterruptAsked() || counter.Steps == 0)
        return std::nullopt;
    steps += counter.Steps;
    return seconds / static_cast<double>(counter.Steps);
}

} // namespace

std::optional<std::string> EstimateTime(const TBatchOptions& o)
{
    const experiment::TExperiment& e = o.Experiment;
    // A step costs a part the same for any persons (the field) and a part per person:
    // the configurations with the fewest and the most persons are timed, the others
    // lie between.
    std::uint64_t fewest = 0, most = 0;
    const auto persons = [&e](std::uint64_t c) {
        return static_cast<double>(e.Configuration(c).Start.PersonCount);
    };
    // Strict comparisons keep the earliest configuration on a tie. When all have the same number
    // of persons, both indices stay 0 and a single timing serves for both.
    for (std::uint64_t c = 1; c < e.Configurations(); ++c) {
        fewest = persons(c) < persons(fewest) ? c : fewest;
        most = persons(c) > persons(most) ? c : most;
    }
    std::uint64_t steps = 0;
    const std::optional<double> low = SecondsPerStep(e, fewest, steps);
    const std::optional<double> high = most == fewest ? low : SecondsPerStep(e, most, steps);
    if (!low || !high)
        return std::nullopt;
    const double spread = persons(most) - persons(fewest);
    double stepSeconds = 0; // a step of every configuration
    // A straight line between the two timings. With 1 ms at 200 persons and 5 ms at 1000, a
    // configuration of 600 is put at 1 + 4 * 400 / 800 = 3 ms. With no spread, each configuration
    // takes the one measured time, which also avoids dividing by zero.
    for (std::uint64_t c = 0; c < e.Configurations(); ++c)
        stepSeconds +=
            spread > 0 ? *low + (*high - *low) * (persons(c) - persons(fewest)) / spread : *low;
    const experiment::TShard part = o.Shard.value_or(experiment::TShard{});
    // The shard's part of all pairs; it is taken to hold an average mix of configurations. The
    // max() keeps an experiment without pairs from dividing by zero.
    const double share = static_cast<double>(part.End(e.Pairs()) - part.Begin(e.Pairs())) /
                         static_cast<double>(std::max<std::uint64_t>(e.Pairs(), 1));
    const double threads = static_cast<double>(std::max(o.Threads, 1u));
    // `stepSeconds` is one step of every configuration, so steps times runs gives the whole play.
    // For 9 ms, 1000 steps and 10 runs that is 90 s; half of it on 4 threads is 11.25 s. The
    // threads are taken to share the work evenly.
    const auto secondsOf = [&](std::uint64_t runs) {
        return stepSeconds * static_cast<double>(e.Steps) * static_cast<double>(runs) * share /
               threads;
    };
    // With Precision set, the number of runs is not known beforehand, so the time is given as a
    // range from one block of runs to the upper limit, Runs.
    const std::string time =
        e.Precision ? "between " + ClockText(secondsOf(experiment::PrecisionBlock)) + " and " +
                          ClockText(secondsOf(e.Runs)) +
                          " (--runs auto: " + std::to_string(experiment::PrecisionBlock) + " to " +
                          std::to_string(e.Runs) + " runs a configuration)"
        : secondsOf(e.Runs) < 0.5 ? std::string("less than a second")
                                  : "about " + ClockText(secondsOf(e.Runs));
    return "time: " + time + " on " + std::to_string(o.Threads) +
           (o.Threads == 1 ? " thread" : " threads") + ", an estimate from timing " +
           std::to_string(steps) + " steps of " +
           (most == fewest ? "one configuration"
                           : "the configurations with the fewest and the most persons") +
           (e.StopWhen.empty() ? std::string() : "; runs that stop sooner take less");
}

namespace {

// A value as CLI11 reads a TOML file back: a whole number bare, anything else in
// double quotes, which CLI11 takes off without reading escapes.
std::string TomlValue(const std::string& value)
{
    // Only digits count as a whole number: 42 stays bare, while "-5", "0.5" and an empty value are
    // quoted.
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
        return value;
    return "\"" + value + "\"";
}

} // namespace

std::string ExperimentFileText(const TBatchOptions& o, bool seedKnown)
{
    std::string text = "# An experiment of zirpax-batch: zirpax-batch --config FILE plays it; an "
                       "option\n# on the command line replaces the file's.\n";
    text += tables::VersionLine();
    if (!seedKnown)
        text += "# No seed: each play takes one from the clock.\n";
    const experiment::TOptionValues options = experiment::ExperimentOptions(o.Experiment, {});
    // The inner loop moves `i` past all entries of one name, so this header has no increment and
    // the `continue` below cannot repeat an entry. Values of a repeated option must stand next to
    // each other in `options` to end up in one array; apart, they would give the key twice.
    for (std::size_t i = 0; i < options.size();) {
        const std::string& name = options[i].first;
        std::vector<std::string> values;
        for (; i < options.size() && options[i].first == name; ++i) {
            const std::string& value = options[i].second;
            // CLI11 ends a value at '#', and has no escape for a quote.
            if (value.find_first_of("#\"\n") != std::string::npos)
                throw EOptionError("--write-config: " + name + " " + Quoted(value) +
                                   " holds '#', a quote or a line's end, which an experiment "
                                   "file cannot hold");
            values.push_back(TomlValue(value));
        }
        if (name == "--seed" && !seedKnown)
            continue;
        // The key loses its two dashes. A flag becomes true, one value stands alone, and several
        // form an array such as [1, 2, 3].
        text += name.substr(2) + " = ";
        if (experiment::IsFlag(name))
            text += "true";
        else if (values.size() == 1)
            text += values.front();
        else
            for (std::size_t v = 0; v < values.size(); ++v)
                text += (v == 0 ? "[" : ", ") + values[v] + (v + 1 == values.size() ? "]" : "");
        text += "\n";
    }
    return text;
}

std::optional<int> WriteExperimentFile(const TBatchOptions& o, bool seedKnown)
{
    if (o.ExperimentFilePath.empty())
        return std::nullopt;
    std::optional<tables::TOutputFile> file;
    // Two kinds of failure get two exit codes. A runtime_error from building the text or setting
    // up the file ends as ExitBadOptions; any standard exception from Open() to Commit() discards
    // the file and ends as ExitFailed.
    try {
        const std::string text = ExperimentFileText(o, seedKnown);
        file.emplace(o.ExperimentFilePath, "--write-config");
        try {
            file->Open();
            file->Write(text);
            file->Finish();
            file->Commit();
        } catch (const std::exception& fault) {
            file->Discard();
            Complain(FaultText(fault));
            return ExitFailed;
        }
    } catch (const std::runtime_error& fault) {
        Complain(fault.what());
        return ExitBadOptions;
    }
    return std::nullopt;
}

// The lines are joined first so that the plan goes out in one Answer() call, with one message and
// one exit code if writing fails.
int PrintPlan(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return Answer(text, "the plan");
}

} // namespace zirpax::batch
