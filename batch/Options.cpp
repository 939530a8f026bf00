/*
 * Turns the command lines of playing and merging into option structs and refuses combinations that
 * make no sense. The Add functions bind each option to a small reader that writes into the struct
 * during Parse, so the struct must stay in place until Parse is done. Playing is checked in two
 * stages: ParseCommandLine judges what needs no seed, and SettleExperiment, called afterwards with
 * the seed, judges what depends on the finished experiment. Merging shares the output options with
 * playing and answers playing's other options with a message of their own.
 */
#include "Options.h"

#include "Binding.h"
#include "Help.h"
#include "Outputs.h"
#include "ZirpaxVersion.h"
#include "plot/ExperimentPlot.h"
#include "tables/PointsFile.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace zirpax::batch {

namespace {

using experiment::EValueFault;
using experiment::MaxRuns;
using experiment::MaxSteps;
using experiment::ReadWhole;
// The upper bound given to ReadWhole for --threads, so that the cast of its result to unsigned
// cannot cut off bits.
constexpr unsigned MaxThreads = std::numeric_limits<unsigned>::max();

// A range and a default as every option's help states them: "1..65535 (1000)". The
// value's name stands alone in the first column, so one style serves every option.
std::string Range(std::uint64_t low, std::uint64_t high, const std::string& byDefault)
{
    return std::to_string(low) + ".." + std::to_string(high) + " (" + byDefault + ")";
}

// The wording for what an option accepts: Within("S", 1, 5) gives "S, a whole number in 1..5".
std::string Within(const char* name, std::uint64_t low, std::uint64_t high)
{
    return std::string(name) + ", a whole number in " + std::to_string(low) + ".." +
           std::to_string(high);
}

// The help's layout and the version, alike for both commands. help2man reads the
// version from here; both commands answer it, as a user may ask either.
void SetUp(CLI::App& app, const std::string& footer)
{
    app.formatter(std::make_shared<THelpFormatter>());
    app.footer(footer);
    app.set_version_flag("--version", std::string("zirpax-batch ") + ZIRPAX_VERSION,
                         "Print the version and exit");
}

// Reads option `name` of the experiment into `text`.
std::function<void(std::string_view)> ReaderOf(experiment::TExperimentText& text, const char* name)
{
    // The reader keeps a reference to text and the bare pointer name, so both must outlive the
    // binding. The callers pass string literals as names.
    return [&text, name](std::string_view value) {
        experiment::ReadExperimentOption(text, name, value);
    };
}

// What an experiment file holds: the experiment's options, not how or where this
// process plays it (its part, threads and outputs).
bool InExperimentFile(std::string_view name)
{
    // --shard is read by the same experiment reader as the others, so it has to be taken out by
    // name. One file can then serve all the shards of an experiment.
    return experiment::IsExperimentOption(name) && name != "--shard";
}

// What the configurations start from: a sweep's values, or a design over ranges.
void AddStarts(TBinding& b, experiment::TExperimentText& text)
{
    const auto read = [&text](const char* name) { return ReaderOf(text, name); };
    const std::string persons = std::to_string(MinPersons) + ".." + std::to_string(MaxPersons);
    // For example 200:5000:200 gives 200, 400, ... 5000, which is 25 values, and 200:1000:300
    // gives 200, 500 and 800, as 1100 would pass the end.
    b.Add("--persons", "N|FROM:TO:STEP|FROM:TO",
          "Persons, Anton and Berta included, " +
              Range(MinPersons, MaxPersons, std::to_string(DefaultPersons)) +
              "; a range FROM:TO:STEP gives FROM, FROM+STEP, ... up to TO. Repeatable. With "
              "--design: N, or FROM:TO, every number from FROM to TO",
          "N, FROM:TO:STEP or (with --design) FROM:TO, persons " + persons, read("--persons"));
    const std::string cells = "X,Y, a cell whose X and Y run 0.." + std::to_string(FieldSize - 1);
    const auto cell = [](const char* who, const char* what, TCellPosition byDefault) {
        return std::string(who) + " start cell, where the " + what + " begins: X,Y each " +
               Range(0, FieldSize - 1, experiment::CellText(byDefault)) +
               ". Repeatable. With --design: X,Y, or X1,Y1:X2,Y2, any cell of the rectangle "
               "from X1,Y1 to X2,Y2 (X1<=X2, Y1<=Y2)";
    };
    const std::string rectangle = cells + ", or (with --design) X1,Y1:X2,Y2, a rectangle";
    b.Add("--anton", "X,Y|X1,Y1:X2,Y2", cell("Anton's", "rumour", DefaultAnton), rectangle,
          read("--anton"));
    b.Add("--berta", "X,Y|X1,Y1:X2,Y2", cell("Berta's", "denial", DefaultBerta), rectangle,
          read("--berta"));
    // With persons, Anton's cell and Berta's cell all given as ranges there are three factors, so
    // sobol:1024 makes 1024*(3+2) = 5120 points, each played --runs times.
    b.Add("--design", "lhs:N|sobol:N",
          "Instead of every combination, the points of a design over the ranges of --persons "
          "FROM:TO, --anton and --berta X1,Y1:X2,Y2 (a cell is one factor of two "
          "coordinates; a single value is fixed): lhs:N, a Latin hypercube of N points; "
          "sobol:N, N base rows of Saltelli's scheme from a Sobol' sequence shifted by the "
          "seed, N*(factors+2) points. Each point is a configuration with --runs runs",
          "lhs:N (N 1..1048576) or sobol:N (N 2..1048576)", read("--design"));
    b.Add("--points", "FILE.csv",
          "Instead of --persons, --anton, --berta and --design: one configuration for each row "
          "of FILE.csv, in its order, a design made elsewhere. Its header names the columns " +
              std::string(tables::PointsColumns) + "; other columns are ignored",
          "FILE.csv, whose header names the columns " + std::string(tables::PointsColumns),
          [&text](std::string_view value) {
              // Only the name is judged and noted here. The file is read by LoadPoints in
              // ParseCommandLine, once the whole command line has been taken.
              CheckFileName(value, {".csv", ".csv.gz"});
              experiment::ReadExperimentOption(text, "--points", value);
          });
}

// How long a run plays and how many are played, their seed, what ends them, which steps
// the table keeps and which part of the experiment this process plays.
void AddRunsAndSteps(TBinding& b, experiment::TExperimentText& text)
{
    const auto read = [&text](const char* name) { return ReaderOf(text, name); };
    b.Add("--steps", "S",
          "Steps per run, " + Range(1, MaxSteps, std::to_string(experiment::DefaultSteps)),
          Within("S", 1, MaxSteps), read("--steps"));
    b.Add("--runs", "R|auto",
          "Runs of each configuration, " +
              Range(1, MaxRuns, std::to_string(experiment::DefaultRuns)) +
              ", numbered 0..R-1; auto: as many as --precision needs",
          Within("R", 1, MaxRuns) + ", or auto", read("--runs"));
    // With P 5 and a mean of 200, a configuration is done once the interval lies within 190..210.
    // The check falls between blocks, so the runs played grow a block at a time.
    b.Add("--precision", "OUTCOME:P%",
          "With --runs auto: each configuration plays runs in blocks of " +
              std::to_string(experiment::PrecisionBlock) +
              " until the 95 % interval of the mean of OUTCOME (a column of the summary; "
              "a step that never came counts as steps + 1) is within +-P % of the mean, P "
              "1..100, or --max-runs are played",
          "OUTCOME:P%, OUTCOME a column of the summary and P a whole percent 1..100",
          read("--precision"));
    // The lower bound is one block, as runs are played in blocks and a smaller limit would not let
    // the first one finish.
    b.Add(
        "--max-runs", "M",
        "With --runs auto: the most runs of a configuration, " +
            Range(experiment::PrecisionBlock, MaxRuns, std::to_string(experiment::DefaultMaxRuns)),
        Within("M", experiment::PrecisionBlock, MaxRuns), read("--max-runs"));
    // Read as the window reads its --seed. A picked seed stays within 2^53 - 1 so that
    // tools reading numbers as float64 keep it exactly.
    b.Add("--seed", "S",
          "Seed, 0..2^64-1 (one from the clock, 0..2^53-1, printed on standard error); run r "
          "of every configuration draws from a generator seeded from (S, r)",
          Within("S", 0, std::numeric_limits<std::uint64_t>::max()), read("--seed"));
    // Help and error text take the grammar from the same constant, so the two cannot come to
    // differ.
    b.Add("--stop-when", "CONDITION",
          "End a run after the first step at which CONDITION holds (or at --steps): " +
              std::string(experiment::StopConditionGrammar) +
              "; e.g. berta, untouched==0, carriers>=90%, deniers>carriers, unchanged:50. "
              "Repeatable: any of them ends the run",
          "CONDITION: " + std::string(experiment::StopConditionGrammar), read("--stop-when"));
    // With 1000 steps and K 300 the table has rows at steps 300, 600, 900 and 1000; the last step
    // played is there even though it is no multiple of K.
    b.Add("--every", "K",
          "Table rows only at steps K, 2K, ... and the last step played (1). The summary's "
          "outcomes still come from every step",
          Within("K", 1, MaxSteps), read("--every"));
    // A flag has no value to read, so the reader gets an empty one; the name alone sets it.
    b.AddFlag(
        "--final", [&text] { experiment::ReadExperimentOption(text, "--final", {}); },
        "Table rows only at the last step each run played");
    b.Add("--shard", "I/K",
          "Play part I of K, I 0..K-1 (0/1): K near-equal contiguous parts of the "
          "experiment's (configuration, run) pairs",
          "I/K, part I of K counted from 0", read("--shard"));
}

// Binds the output of `row`, with its help when playing or merging.
void AddOutput(TBinding& b, TOutputPaths& o, const TOutputRow& row, bool merging)
{
    // Endings .csv and .csv.gz make the type "FILE.csv|FILE.csv.gz" for the help and "FILE.csv or
    // FILE.csv.gz" for the error text.
    std::string type, accepts;
    for (const std::string_view ending : row.Endings) {
        type += (type.empty() ? "FILE" : "|FILE") + std::string(ending);
        accepts += (accepts.empty() ? "FILE" : " or FILE") + std::string(ending);
    }
    if (row.Endings.empty())
        type = accepts = "FILE";
    const std::string option(row.Option);
    // The reader keeps references to o and row and runs only during Parse, so the table of rows
    // must live at least that long.
    b.Add(option, type, std::string(merging ? row.MergeHelp : row.PlayHelp), accepts,
          [&o, &row](std::string_view value) {
              CheckFileName(value, row.Endings);
              // The row holds a pointer to the member for its path, so this one reader serves all
              // the outputs. The name is checked first, and a bad one leaves the path as it was.
              o.*row.Path = value;
              // A movie is left out of the list of typed outputs, which is why DefaultOutput has
              // to look at MoviePath as well.
              if (row.Kind != TOutputKind::Movie)
                  o.OutputsTyped.push_back(row.Kind);
          });
}

void AddOutputs(TBinding& b, TOutputPaths& o, bool merging)
{
    // The movie is bound by AddRunsAndMovie, next to the options that shape it; merge offers none.
    for (const TOutputRow& row : OutputRows())
        if (row.Kind != TOutputKind::Movie)
            AddOutput(b, o, row, merging);
    b.AddFlag(
        "--dry-run", [&o] { o.DryRun = true; },
        merging ? "Read and check every table and output as a merge would, print the plan, "
                  "write nothing"
                : "Check the experiment and its outputs as a run would, print the plan "
                  "(the configurations summed up, pairs, shard, outputs, whether a plot is "
                  "possible), play and write nothing; where progress shows, estimate the "
                  "time from timing a few steps");
}

void AddRunsAndMovie(TBinding& b, TBatchOptions& o, unsigned cores)
{
    b.AddFlag(
        "--resume", [&o] { o.Resume = true; },
        "Go on with this command where it was interrupted (Ctrl+C, kill, power loss): the "
        "runs it finished are not played again and the outputs are the bytes of an "
        "uninterrupted run. What it keeps meanwhile lies next to the first output and is "
        "removed once the outputs are in place. Not for outputs on standard output, a pipe "
        "or a device");
    b.AddFlag(
        "--progress", [&o] { o.Progress = TProgressWish::Always; },
        "Show progress on standard error off a terminal too (a log, a Slurm job): a line "
        "every few seconds and the total time at the end");
    // Writes the same field as --progress, so the later of the two would silently win; Check
    // refuses them together.
    b.AddFlag(
        "--quiet", [&o] { o.Progress = TProgressWish::Never; },
        "Show no progress, not even on a terminal");
    // "all cores", not their number: the help, and the manual page made from it, must
    // not depend on the machine.
    b.Add("--threads", "T",
          "Worker threads, " + Range(1, MaxThreads, "all cores") +
              "; more than the cores are capped to the cores. Same output for any",
          Within("T", 1, MaxThreads), [&o, cores](std::string_view v) {
              // On 8 cores, --threads 64 gives 8 and --threads 3 gives 3. ParseCommandLine makes
              // cores at least 1, so the result is never 0.
              o.Threads = std::min(static_cast<unsigned>(ReadWhole(v, 1, MaxThreads)), cores);
          });
    AddOutputs(b, o, false);
    // The file is not noted as an output in OutputsTyped, so with no other output named
    // DefaultOutput still chooses the summary.
    b.Add("--write-config", "FILE.toml",
          "With --dry-run: write the experiment as an experiment file for --config, its "
          "ranges as typed, without outputs, threads or shard",
          "FILE.toml", [&o](std::string_view value) {
              CheckFileName(value, {".toml"});
              o.ExperimentFilePath = value;
          });
    AddOutput(b, o, OutputRow(TOutputKind::Movie), false);
    // The help takes its defaults from a fresh struct, so it follows when a default there changes.
    const TMovieOptions byDefault;
    // Runs count from 0, hence the limit MaxRuns - 1. Whether the run lies below the --runs given
    // is known only later, in CheckMovie.
    b.Add("--movie-run", "R",
          "The run the movie records, one of 0..R-1 of --runs (" + std::to_string(byDefault.Run) +
              ")",
          Within("R", 0, MaxRuns - 1),
          [&o](std::string_view v) { o.Movie.Run = ReadWhole(v, 0, MaxRuns - 1); });
    b.Add("--movie-every", "K",
          "A frame after every K-th step, " + Range(1, MaxSteps, std::to_string(byDefault.Every)),
          Within("K", 1, MaxSteps), [&o](std::string_view v) {
              o.Movie.Every = static_cast<int>(ReadWhole(v, 1, MaxSteps));
          });
    b.Add("--movie-delay", "MS",
          "Time between frames in ms, a multiple of 10, " +
              Range(10, MaxMovieDelayMs, std::to_string(byDefault.DelayMs)),
          "MS, a multiple of 10 in 10.." + std::to_string(MaxMovieDelayMs),
          [&o](std::string_view v) {
              // ReadWhole settles the range, and the remainder settles the rest: 30 passes, while
              // 25 leaves 5 and is refused rather than rounded.
              const std::uint64_t ms = ReadWhole(v, 10, MaxMovieDelayMs);
              // GIF counts a frame's time in hundredths of a second.
              if (ms % 10 != 0)
                  throw EValueFault(std::to_string(ms) +
                                    " ms is not a multiple of 10 ms (a GIF counts hundredths "
                                    "of a second)");
              o.Movie.DelayMs = static_cast<int>(ms);
          });
}

// With no output named, the summary goes to standard output. A movie is an output: asked
// for alone, it is all that is written.
void DefaultOutput(TOutputPaths& o)
{
    if (o.OutputsTyped.empty() && o.MoviePath.empty()) {
        // "-" stands for standard output. The kind is noted too, so that the list and the paths
        // agree as if the user had typed it.
        o.SummaryPath = "-";
        o.OutputsTyped.push_back(TOutputKind::Summary);
    }
}

// What the options tell of themselves, before the seed is known.
void Check(const TBinding& b, const TBatchOptions& o)
{
    // A fault found by the experiment's own check is thrown on as an EOptionError with the same
    // text, so it reaches the caller like the other option errors here.
    try {
        experiment::CheckExperiment(o);
    } catch (const experiment::EExperimentFault& e) {
        throw EOptionError(e.what());
    }
    // With auto, the number of runs is settled while playing and can differ between
    // configurations, which the three options below cannot work with.
    if (o.Experiment.Precision) {
        if (o.Shard)
            throw EOptionError("--runs: auto plays whole configurations in one process, so "
                               "not with --shard; split the configurations between commands "
                               "instead");
        if (o.Resume)
            throw EOptionError("--resume: not with --runs auto");
        if (o.WantsSensitivity())
            throw EOptionError(SensitivityOption(o) +
                               ": needs the same runs at every point; give --runs R, not auto");
    }
    if (!o.ExperimentFilePath.empty() && !o.DryRun)
        throw EOptionError("--write-config: only with --dry-run, which writes the file and "
                           "plays nothing");
    if (b.Given("--progress") && b.Given("--quiet"))
        throw EOptionError("--quiet: not with --progress");
    // Given is asked instead of comparing values, because a default typed out by the user looks
    // the same as an option left away.
    for (const char* name : {"--movie-run", "--movie-every", "--movie-delay"})
        if (o.MoviePath.empty() && b.Given(name))
            throw EOptionError(std::string(name) + ": only with --movie FILE.gif");
}

void CheckSensitivity(const TBatchOptions& o)
{
    if (!o.WantsSensitivity())
        return;
    const std::string option = SensitivityOption(o);
    // Given points are refused before WhyNoSensitivity is asked, so that the user hears about
    // --points and not a more general reason.
    if (o.Experiment.GivenPoints())
        throw EOptionError(option + ": indices need the points of a Sobol design, whose structure "
                                    "given points (--points) do not tell; give --design sobol:N");
    if (const std::optional<std::string> why = WhyNoSensitivity(o.Experiment))
        throw EOptionError(option + ": " + *why);
    // The last check, so a shard is sent to merge only when the design itself would allow the
    // indices.
    if (o.Shard)
        throw EOptionError(option +
                           ": needs every point of the design, and a shard plays part of it; "
                           "give each shard --csv and have merge write " +
                           option);
}

void CheckMovie(const TBatchOptions& o)
{
    if (o.MoviePath.empty())
        return;
    const experiment::TExperiment& e = o.Experiment;
    // Exactly one configuration may remain, as RecordMovie replays configuration 0 without asking
    // which one is meant.
    if (e.Configurations() > 1)
        throw EOptionError("--movie: records one run of one configuration, and this sweep has " +
                           std::to_string(e.Configurations()) +
                           "; give one value each to --persons, --anton and --berta");
    // With 1000 steps, K 1000 still gives a frame after the last step, while 1001 would give none
    // after the start.
    if (o.Movie.Every > e.Steps)
        throw EOptionError("--movie-every: " + std::to_string(o.Movie.Every) +
                           " is more than the " + std::to_string(e.Steps) +
                           " steps of a run; the movie would show the start alone");
    // With --runs 100 the last run is 99, so 100 is already refused.
    if (o.Movie.Run >= e.Runs)
        throw EOptionError("--movie-run: run " + std::to_string(o.Movie.Run) +
                           " is not one of the runs 0.." + std::to_string(e.Runs - 1));
}

} // namespace

// Returns the options, or no options and the text to print when the user asked for help or the
// version. Bad input leaves as an EOptionError. The experiment is not finished yet:
// SettleExperiment must follow once the seed is known.
TOptionsOrHelp<TBatchOptions> ParseCommandLine(int argc, const char* const* argv, unsigned cores)
{
    // The number of cores may come in as 0 when the system cannot tell; without this the default
    // and the cap of --threads would be 0 too.
    cores = std::max(cores, 1u);
    CLI::App app(std::string(PlayDescription), "zirpax-batch");
    SetUp(app, PlayFooter());
    TBinding binding(app);
    TBatchOptions options;
    // Set before Parse, so that a --threads on the command line replaces it.
    options.Threads = cores;
    AddStarts(binding, options);
    AddRunsAndSteps(binding, options);
    AddRunsAndMovie(binding, options, cores);
    binding.AddConfig("The experiment's options from FILE.toml, a line NAME = VALUE each "
                      "(persons = \"200:5000:200\", final = true); an option given here "
                      "replaces the file's",
                      InExperimentFile);
    // A request for help or the version ends here, before the points file is opened or any
    // combination is checked.
    if (!binding.Parse(argc, argv))
        return {std::nullopt, binding.Answer()};
    try {
        experiment::LoadPoints(options, tables::ReadPointsFile);
    } catch (const experiment::EExperimentFault& e) {
        throw EOptionError(e.what());
    }
    Check(binding, options);
    // Has to wait until Parse is done, as only then is it known that no output was named.
    DefaultOutput(options);
    return {options, {}};
}

void SettleExperiment(TBatchOptions& o, std::uint64_t seed)
{
    // Comes first because the checks below ask for the configurations, and those of a design are
    // made from the seed.
    experiment::FinishExperiment(o, seed);
    CheckSensitivity(o);
    if (!o.PlotPath.empty())
        if (const std::optional<std::string> why = plot::WhyNoPlot(o.Experiment))
            throw EOptionError("--plot: " + *why);
    CheckMovie(o);
}

namespace {

// The names of playing's options that merge does not take.
std::vector<std::string> PlayOnlyNames(const CLI::App& merge)
{
    // An app that is never parsed: the same Add functions fill it, so an option newly added to
    // playing is known to merge without a second list. No value is read, so neither the options
    // struct nor the single core matters.
    CLI::App app;
    TBinding binding(app);
    TBatchOptions unused;
    AddStarts(binding, unused);
    AddRunsAndSteps(binding, unused);
    AddRunsAndMovie(binding, unused, 1);
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options())
        for (const std::string& name : option->get_lnames())
            if (!merge.get_option_no_throw("--" + name))
                names.push_back("--" + name);
    // Added by hand, as --config is bound through AddConfig in ParseCommandLine and not by the Add
    // functions above.
    names.emplace_back("--config");
    return names;
}

} // namespace

TOptionsOrHelp<TMergeOptions> ParseMergeCommandLine(int argc, const char* const* argv)
{
    CLI::App app(std::string(MergeDescription), "zirpax-batch merge");
    SetUp(app, MergeFooter());
    TBinding binding(app);
    TMergeOptions options;
    AddOutputs(binding, options, true);
    // Bound to CLI11 directly, as it is a positional that collects any number of names; Accept
    // below gives the binding its wording for errors.
    app.add_option("TABLE", options.Tables,
                   "Tables written with --csv by zirpax-batch, and the shards' summaries "
                   "(--summary), which tables thinned by --every or --final need")
        ->required()
        ->type_name("TABLE");
    binding.Accept("TABLE", "the tables of the shards, written with --csv");
    // Must come after merge's own options are added, since PlayOnlyNames looks them up in app;
    // called earlier, it would list the shared outputs as playing's own.
    binding.OthersTake(PlayOnlyNames(app), "an option of playing, not of merge");
    if (!binding.Parse(argc, argv))
        return {std::nullopt, binding.Answer()};
    // An empty argument, as an unset variable in quotes leaves it, would count as a table given
    // and satisfy required(), so it is refused here.
    if (std::ranges::any_of(options.Tables, [](const std::string& t) { return t.empty(); }))
        throw EOptionError("TABLE: empty value");
    DefaultOutput(options);
    return {options, {}};
}

} // namespace zirpax::batch
