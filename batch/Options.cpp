#include "Options.h"

#include "BatchProgram.h"
#include "Outputs.h"
#include "experiment/ExperimentText.h"
#include "plot/ExperimentPlot.h"
#include "plot/Plot.h"
#include "runtime/Quoted.h"
#include "tables/OutputFile.h"
#include "view/GifMovie.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string_view>

#include <CLI/CLI.hpp>

namespace zirpax::batch {

namespace {

using experiment::EValueFault;
using experiment::MaxRuns;
using experiment::MaxSteps;
constexpr int MaxMovieDelayMs = view::TGifMovie::MaxDelayMs;
using experiment::ReadWhole;

constexpr unsigned MaxThreads = std::numeric_limits<unsigned>::max();

// A range and a default as every option's help states them: "1..65535 (1000)". The
// value's name stands alone in the first column, so one style serves every option.
std::string Range(std::uint64_t low, std::uint64_t high, const std::string& byDefault)
{
    return std::to_string(low) + ".." + std::to_string(high) + " (" + byDefault + ")";
}

std::string Within(const char* name, std::uint64_t low, std::uint64_t high)
{
    return std::string(name) + ", a whole number in " + std::to_string(low) + ".." +
           std::to_string(high);
}

// Every value must say something: an unset shell variable must not pass for a default;
// and a file name that starts with '-' is almost surely the next option, its name left
// out.
void CheckFileName(std::string_view value)
{
    if (value.empty())
        throw EValueFault("empty value");
    if (value.size() > 1 && value.front() == '-')
        throw EValueFault("missing file name ('" + std::string(value) + "' looks like an option)");
}

// Why a file name does not name a file of its kind: a wrong ending, or an ending
// alone, which would make a hidden file.
std::string NoEnding(std::string_view name, const char* endings)
{
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (!last.empty() && last.front() == '.' && last.find('.', 1) == std::string_view::npos)
        return Quoted(name) + " is only an ending; give the file a name before it";
    return Quoted(name) + " does not end in " + endings;
}

// A picture is named by its ending, .svg or .png in any case; never gzip, never '-'.
void CheckPictureName(std::string_view value)
{
    if (!tables::HasEnding(value, ".svg") && !tables::HasEnding(value, ".png"))
        throw EValueFault(NoEnding(value, ".svg or .png"));
}

// The options of a command bound to what they fill. Each value is read once, as it is
// typed, by the grammar of experiment/ExperimentText.h, so the first fault reported is
// the first typed; a fault names the option.
class TBinding
{
public:
    explicit TBinding(CLI::App& app) : App(app) {}

    // `accepts`: what the option takes, for the message when its value is missing.
    CLI::Option* Add(const std::string& name, const std::string& type, const std::string& help,
                     const std::string& accepts, std::function<void(std::string_view)> read)
    {
        Accept(name, accepts);
        const auto take = [this, name, read = std::move(read)](const std::string& value) {
            // CLI11 forgets an option's earlier values when it calls back on every one.
            if (Given(name) && !experiment::IsRepeatable(name))
                throw EOptionError(name + ": given more than once");
            if (!Given(name))
                Typed.push_back(name);
            try {
                read(value);
            } catch (const EValueFault& e) {
                throw EOptionError(name + ": " + e.what());
            }
        };
        return App.add_option_function<std::string>(name, take, help)
            ->type_name(type)
            ->trigger_on_parse();
    }

    void AddFlag(const std::string& name, std::function<void()> set, const std::string& help)
    {
        App.add_flag_callback(name, std::move(set), help);
    }

    // What `name` takes, for the message when CLI11 finds its value missing.
    void Accept(const std::string& name, const std::string& accepts) { Accepts[name] = accepts; }

    bool Given(std::string_view name) const
    {
        return std::ranges::find(Typed, name) != Typed.end();
    }
    // Runs CLI11 and turns its own faults into one line each in our words; false when
    // the help or the version was asked for, which Answer() then gives.
    bool Parse(int argc, const char* const* argv)
    {
        try {
            App.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            Answered = App.help();
            return false;
        } catch (const CLI::CallForVersion& e) {
            Answered = std::string(e.what()) + "\n";
            return false;
        } catch (const CLI::ExtrasError&) {
            // CLI11 2.1 lists the stray arguments backwards; they are named as typed.
            std::string stray;
            for (const std::string& argument : App.remaining())
                stray += (stray.empty() ? "" : " ") + argument;
            throw EOptionError("not expected: " + stray);
        } catch (const CLI::ParseError& e) {
            // A value left out: CLI11 names the option first.
            const std::string what = e.what();
            const auto accepts = Accepts.find(what.substr(0, what.find_first_of(": ")));
            if (accepts != Accepts.end())
                throw EOptionError(accepts->first + ": missing value: " + accepts->second);
            throw EOptionError(what);
        }
        return true;
    }
    const std::string& Answer() const { return Answered; }

private:
    CLI::App& App;
    std::string Answered;
    std::vector<std::string> Typed;
    std::map<std::string, std::string, std::less<>> Accepts;
};

// help2man reads the version from here; both commands answer it, as a user may ask
// either.
void AddVersion(CLI::App& app)
{
    app.set_version_flag("--version", std::string("zirpax-batch ") + ZIRPAX_VERSION,
                         "Print the version and exit");
}

void AddExperiment(TBinding& b, experiment::TExperimentText& text)
{
    const auto read = [&text](const char* name) {
        return [&text, name](std::string_view value) {
            experiment::ReadExperimentOption(text, name, value);
        };
    };
    const std::string persons = std::to_string(MinPersons) + ".." + std::to_string(MaxPersons);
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
    b.Add("--design", "lhs:N|sobol:N",
          "Instead of every combination, the points of a design over the ranges of --persons "
          "FROM:TO, --anton and --berta X1,Y1:X2,Y2 (a cell is one factor of two "
          "coordinates; a single value is fixed): lhs:N, a Latin hypercube of N points; "
          "sobol:N, N base rows of Saltelli's scheme from a Sobol' sequence shifted by the "
          "seed, N*(factors+2) points. Each point is a configuration with --runs runs",
          "lhs:N (N 1..1048576) or sobol:N (N 2..1048576)", read("--design"));
    b.Add("--steps", "S",
          "Steps per run, " + Range(1, MaxSteps, std::to_string(experiment::DefaultSteps)),
          Within("S", 1, MaxSteps), read("--steps"));
    b.Add("--runs", "R|auto",
          "Runs of each configuration, " +
              Range(1, MaxRuns, std::to_string(experiment::DefaultRuns)) +
              ", numbered 0..R-1; auto: as many as --precision needs",
          Within("R", 1, MaxRuns) + ", or auto", read("--runs"));
    b.Add("--precision", "OUTCOME:P%",
          "With --runs auto: each configuration plays runs in blocks of " +
              std::to_string(experiment::PrecisionBlock) +
              " until the 95 % interval of the mean of OUTCOME (a column of the summary; "
              "a step that never came counts as steps + 1) is within +-P % of the mean, P "
              "1..100, or --max-runs are played",
          "OUTCOME:P%, OUTCOME a column of the summary and P a whole percent 1..100",
          read("--precision"));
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
    b.Add("--stop-when", "CONDITION",
          "End a run after the first step at which CONDITION holds (or at --steps): " +
              std::string(experiment::StopConditionGrammar) +
              "; e.g. berta, untouched==0, carriers>=90%, deniers>carriers, unchanged:50. "
              "Repeatable: any of them ends the run",
          "CONDITION: " + std::string(experiment::StopConditionGrammar), read("--stop-when"));
    b.Add("--every", "K",
          "Table rows only at steps K, 2K, ... and the last step played (1). The summary's "
          "outcomes still come from every step",
          Within("K", 1, MaxSteps), read("--every"));
    b.AddFlag(
        "--final", [&text] { experiment::ReadExperimentOption(text, "--final", {}); },
        "Table rows only at the last step each run played");
    b.Add("--shard", "I/K",
          "Play part I of K, I 0..K-1 (0/1): K near-equal contiguous parts of the "
          "experiment's (configuration, run) pairs",
          "I/K, part I of K counted from 0", read("--shard"));
}

void AddOutputs(TBinding& b, TOutputPaths& o, bool merging)
{
    const auto file = [&o](std::string TOutputPaths::*path, const char* name,
                           std::function<void(std::string_view)> check = {}) {
        return [&o, path, name, check](std::string_view value) {
            CheckFileName(value);
            if (check)
                check(value);
            o.*path = value;
            if (path != &TOutputPaths::MoviePath)
                o.OutputsTyped.emplace_back(name);
        };
    };
    b.Add("--csv", "FILE",
          "Table, one row per configuration, run and step ('-': standard output; a name ending "
          "in .gz: gzip)",
          "FILE", file(&TOutputPaths::CsvPath, "--csv"));
    b.Add("--summary", "FILE",
          std::string("Summary: a row per run, statistics per configuration ('-': standard "
                      "output; .gz: gzip). Without ") +
              (merging ? "--csv or --plot" : "--csv, --plot or --movie") +
              " it goes to standard output",
          "FILE", file(&TOutputPaths::SummaryPath, "--summary"));
    b.Add("--plot", "FILE.svg|FILE.png",
          merging ? "Plot of the experiment, as zirpax-batch --plot draws it (a picture, "
                    "never gzip)"
                  : "One configuration: mean shares per step with their 10-90 % band. A sweep "
                    "of one input: that input against the step that reached Berta and the "
                    "final shares. A picture, never gzip",
          "FILE.svg or FILE.png", file(&TOutputPaths::PlotPath, "--plot", CheckPictureName));
    b.Add("--sensitivity", "FILE",
          "Sobol design only: first- and total-order indices of every factor with bootstrap "
          "95 % intervals and the share of variance from the runs alone, for each outcome "
          "and for the shares of carriers and deniers at every measured step ('-': standard "
          "output; .gz: gzip)" +
              std::string(merging ? "" : "; not of a shard: merge makes it from the shards"),
          "FILE", file(&TOutputPaths::SensitivityPath, "--sensitivity"));
    b.Add("--sensitivity-plot", "FILE.svg|FILE.png",
          "Sobol design only: a picture of the first- and total-order indices of every factor "
          "for the shares of carriers and deniers over the measured steps, with their 95 % "
          "intervals as bands and the share of variance from the runs alone dashed: the rows "
          "of --sensitivity, which need not be given. Never gzip" +
              std::string(merging ? "" : "; not of a shard"),
          "FILE.svg or FILE.png",
          file(&TOutputPaths::SensitivityPlotPath, "--sensitivity-plot", CheckPictureName));
    b.AddFlag(
        "--dry-run", [&o] { o.DryRun = true; },
        merging ? "Read and check every table and output as a merge would, print the plan, "
                  "write nothing"
                : "Check the experiment and its outputs as a run would, print the plan "
                  "(configurations, pairs, shard, outputs, whether a plot is possible), play "
                  "and write nothing");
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
    // "all cores", not their number: the help, and the manual page made from it, must
    // not depend on the machine.
    b.Add("--threads", "T",
          "Worker threads, " + Range(1, MaxThreads, "all cores") +
              "; more than the cores are capped to the cores. Same output for any",
          Within("T", 1, MaxThreads), [&o, cores](std::string_view v) {
              o.Threads = std::min(static_cast<unsigned>(ReadWhole(v, 1, MaxThreads)), cores);
          });
    AddOutputs(b, o, false);
    b.Add("--movie", "FILE.gif",
          "An animated GIF of one run as the window shows its field: the start picture, then "
          "the field after every K-th step. One configuration only",
          "FILE.gif", [&o](std::string_view v) {
              CheckFileName(v);
              if (!tables::HasEnding(v, ".gif"))
                  throw EValueFault(NoEnding(v, ".gif"));
              o.MoviePath = v;
          });
    b.Add("--movie-run", "R", "The run the movie records, one of 0..R-1 of --runs (0)",
          Within("R", 0, MaxRuns - 1),
          [&o](std::string_view v) { o.Movie.Run = ReadWhole(v, 0, MaxRuns - 1); });
    b.Add("--movie-every", "K", "A frame after every K-th step, " + Range(1, MaxSteps, "1"),
          Within("K", 1, MaxSteps), [&o](std::string_view v) {
              o.Movie.Every = static_cast<int>(ReadWhole(v, 1, MaxSteps));
          });
    b.Add("--movie-delay", "MS",
          "Time between frames in ms, a multiple of 10, " + Range(10, MaxMovieDelayMs, "100"),
          "MS, a multiple of 10 in 10.." + std::to_string(MaxMovieDelayMs),
          [&o](std::string_view v) {
              const std::uint64_t ms = ReadWhole(v, 10, MaxMovieDelayMs);
              // GIF counts a frame's time in hundredths of a second.
              if (ms % 10 != 0)
                  throw EValueFault(std::to_string(ms) +
                                    " ms is not a multiple of 10 ms (a GIF counts hundredths "
                                    "of a second)");
              o.Movie.DelayMs = static_cast<int>(ms);
          });
}

std::string ExitCodes()
{
    const std::pair<int, const char*> codes[] = {
        {ExitOk, "done, every output written"},
        {ExitFailed, "a failure while working, such as a write that failed"},
        {ExitBadOptions, "a bad option, input or output file: nothing done, nothing written"},
        {ExitHangUp, "interrupted by SIGHUP (the terminal closed)"},
        {ExitInterrupted, "interrupted by SIGINT (Ctrl+C)"},
        {ExitBrokenPipe, "interrupted by SIGPIPE (the reader of an output pipe went away)"},
        {ExitTerminated, "interrupted by SIGTERM"}};
    std::string text = "Exit codes:\n";
    for (const auto& [code, meaning] : codes) {
        const std::string number = std::to_string(code);
        text += "  " + number + std::string(5 - number.size(), ' ') + meaning + "\n";
    }
    return text + "Each output file is written to a temporary file in its folder and renamed over\n"
                  "its name only when complete, so a run that fails or is interrupted leaves the\n"
                  "files that were there as they were.\n";
}

std::string Footer()
{
    return "Order of the configurations: every combination of the --persons, --anton and\n"
           "--berta values, persons outermost, then Anton, then Berta, each in the order\n"
           "given (ranges ascending); Berta's cell changes fastest. Each configuration\n"
           "plays runs 0..R-1, and run r is the same in any sweep or shard. With --design\n"
           "the configurations are the design's points in its order, made from the seed.\n"
           "The table's columns are seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,\n"
           "carriers,deniers,passive,untouched,berta_reached: the ordinary persons by state\n"
           "after the step. The summary gives per run the first step at which the rumour\n"
           "reached Berta and the final counts, then per configuration their runs, mean,\n"
           "median, p10 and p90. Each file starts with one '#' line naming the experiment.\n"
           "--movie records run --movie-run of the one configuration as the window shows\n"
           "it, pixel for pixel: the start picture, then a frame after every --movie-every\n"
           "steps, each shown --movie-delay ms, looping; the other outputs stay the same.\n"
           "zirpax-batch merge [--csv FILE] [--summary FILE] [--plot FILE] [--sensitivity\n"
           "FILE] [--sensitivity-plot FILE] TABLE... turns the tables of the shards (plain\n"
           "or .gz, any order) into the outputs of one process; see zirpax-batch merge\n"
           "--help.\n" +
           ExitCodes() +
           "Example: zirpax-batch --runs 200 --seed 2026 --persons 200:5000:200 "
           "--summary summary.csv --plot plot.svg";
}

// With no output named, the summary goes to standard output. A movie is an output: asked
// for alone, it is all that is written.
void DefaultOutput(TOutputPaths& o)
{
    if (o.OutputsTyped.empty() && o.MoviePath.empty()) {
        o.SummaryPath = "-";
        o.OutputsTyped.emplace_back("--summary");
    }
}

void Check(const TBinding& b, const experiment::TExperimentText& text, TBatchOptions& o)
{
    try {
        experiment::CheckExperiment(text);
    } catch (const experiment::EExperimentFault& e) {
        throw EOptionError(e.what());
    }
    experiment::TExperimentText finished = text;
    experiment::FinishExperiment(finished);
    o.Experiment = finished.Experiment;
    if (o.Experiment.Precision) {
        if (text.Shard)
            throw EOptionError("--runs: auto plays whole configurations in one process, so "
                               "not with --shard; split the configurations between commands "
                               "instead");
        if (o.Resume)
            throw EOptionError("--resume: not with --runs auto");
        if (o.WantsSensitivity())
            throw EOptionError(SensitivityOption(o) +
                               ": needs the same runs at every point; give --runs R, not auto");
    }
    o.SeedGiven = text.SeedGiven;
    o.Shard = text.Shard;
    DefaultOutput(o);
    if (o.WantsSensitivity()) {
        const std::string option = SensitivityOption(o);
        if (const std::optional<std::string> why = WhyNoSensitivity(o.Experiment))
            throw EOptionError(option + ": " + *why);
        if (o.Shard)
            throw EOptionError(option +
                               ": needs every point of the design, and a shard plays part of "
                               "it; give each shard --csv and have merge write " +
                               option);
    }
    if (!o.PlotPath.empty())
        if (const std::optional<std::string> why = plot::WhyNoPlot(o.Experiment))
            throw EOptionError("--plot: " + *why);
    for (const char* name : {"--movie-run", "--movie-every", "--movie-delay"})
        if (o.MoviePath.empty() && b.Given(name))
            throw EOptionError(std::string(name) + ": only with --movie FILE.gif");
    if (o.MoviePath.empty())
        return;
    const experiment::TExperiment& e = o.Experiment;
    if (e.Configurations() > 1)
        throw EOptionError("--movie: records one run of one configuration, and this sweep has " +
                           std::to_string(e.Configurations()) +
                           "; give one value each to --persons, --anton and --berta");
    if (o.Movie.Every > e.Steps)
        throw EOptionError("--movie-every: " + std::to_string(o.Movie.Every) +
                           " is more than the " + std::to_string(e.Steps) +
                           " steps of a run; the movie would show the start alone");
    if (o.Movie.Run >= e.Runs)
        throw EOptionError("--movie-run: run " + std::to_string(o.Movie.Run) +
                           " is not one of the runs 0.." + std::to_string(e.Runs - 1));
}

} // namespace

std::string SensitivityOption(const TOutputPaths& o)
{
    for (const std::string& option : o.OutputsTyped)
        if (option == "--sensitivity" || option == "--sensitivity-plot")
            return option;
    return "--sensitivity";
}

TCommandLine<TBatchOptions> ParseCommandLine(int argc, const char* const* argv, unsigned cores)
{
    cores = std::max(cores, 1u);
    CLI::App app("Plays many runs of the Zirpax rumour simulation without the window, for\n"
                 "one configuration or every combination of several, and writes what they\n"
                 "did: a table per step, a summary and a plot.",
                 "zirpax-batch");
    app.footer(Footer());
    app.get_formatter()->column_width(34);
    AddVersion(app);
    TBinding binding(app);
    experiment::TExperimentText text;
    TBatchOptions options;
    options.Threads = cores;
    AddExperiment(binding, text);
    AddRunsAndMovie(binding, options, cores);
    if (!binding.Parse(argc, argv))
        return {std::nullopt, binding.Answer()};
    Check(binding, text, options);
    return {options, {}};
}

TCommandLine<TMergeOptions> ParseMergeCommandLine(int argc, const char* const* argv)
{
    CLI::App app("Merges the tables of an experiment's shards, plain or gzip, given in any\n"
                 "order, into the table, summary and plot that one process playing the\n"
                 "whole experiment writes, byte for byte. Checks first that they are one\n"
                 "experiment with every (configuration, run) once and all its steps.\n"
                 "Tables thinned by --every or --final no longer hold the runs' outcomes:\n"
                 "for --summary or --plot give each shard's --summary file among them too.",
                 "zirpax-batch merge");
    app.footer(ExitCodes() + "Example: zirpax-batch merge --csv table.csv.gz --summary "
                             "summary.csv --plot plot.svg part-*.csv.gz");
    app.get_formatter()->column_width(34);
    AddVersion(app);
    TBinding binding(app);
    TMergeOptions options;
    AddOutputs(binding, options, true);
    app.add_option("TABLE", options.Tables,
                   "Tables written with --csv by zirpax-batch, and the shards' summaries "
                   "(--summary), which tables thinned by --every or --final need")
        ->required()
        ->type_name("TABLE");
    binding.Accept("TABLE", "the tables of the shards, written with --csv");
    if (!binding.Parse(argc, argv))
        return {std::nullopt, binding.Answer()};
    if (std::ranges::any_of(options.Tables, [](const std::string& t) { return t.empty(); }))
        throw EOptionError("TABLE: empty value");
    DefaultOutput(options);
    return {options, {}};
}

} // namespace zirpax::batch
