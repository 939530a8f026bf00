#include "batch/Options.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using namespace zirpax::batch;

namespace {

TCommandLine<TBatchOptions> Parse(std::vector<std::string> args, unsigned cores = 4)
{
    args.insert(args.begin(), "zirpax-batch");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cores);
}

TBatchOptions Options(std::vector<std::string> args, unsigned cores = 4)
{
    TCommandLine<TBatchOptions> line = Parse(std::move(args), cores);
    EXPECT_TRUE(line.Options.has_value());
    return line.Options.value_or(TBatchOptions{});
}

// The message a command line is refused with, or "" when it is taken.
template <class F> std::string Refusal(F parse)
{
    try {
        parse();
    } catch (const EOptionError& e) {
        return e.what();
    }
    return "";
}

std::string Refusal(const std::vector<std::string>& args)
{
    return Refusal([&] { Parse(args); });
}

} // namespace

TEST(Options, DefaultsAreTheWindowsStartValues)
{
    const TBatchOptions o = Options({}, 6);
    EXPECT_EQ(o.Experiment, experiment::TExperiment{});
    EXPECT_EQ(o.Experiment.Persons, std::vector<int>{1800});
    EXPECT_EQ(o.Experiment.Antons, (std::vector<TCellPosition>{{0, 0}}));
    EXPECT_EQ(o.Experiment.Bertas, (std::vector<TCellPosition>{{59, 59}}));
    EXPECT_EQ(o.Experiment.Steps, 1000);
    EXPECT_EQ(o.Experiment.Runs, 100u);
    EXPECT_FALSE(o.Shard.has_value());
    EXPECT_EQ(o.Threads, 6u);
    EXPECT_FALSE(o.SeedGiven);
    // With no output named, the summary goes to standard output.
    EXPECT_EQ(o.SummaryPath, "-");
    EXPECT_TRUE(o.CsvPath.empty());
}

TEST(Options, EveryValueIsTaken)
{
    // clang-format off
    const TBatchOptions o = Options({
        "--persons", "5000", "--anton", "12,59", "--berta=0,3", "--steps", "65535",
        "--runs", "1000", "--seed", "18446744073709551615", "--threads", "2",
        "--shard", "3/8", "--csv", "-", "--summary", "s.txt", "--plot", "p.PNG",
        "--movie", "m.gif", "--movie-run", "999", "--movie-every", "65535",
        "--movie-delay", "655350"});
    // clang-format on
    EXPECT_EQ(o.Experiment.Persons, std::vector<int>{5000});
    EXPECT_EQ(o.Experiment.Antons, (std::vector<TCellPosition>{{12, 59}}));
    EXPECT_EQ(o.Experiment.Bertas, (std::vector<TCellPosition>{{0, 3}}));
    EXPECT_EQ(o.Experiment.Steps, 65535);
    EXPECT_EQ(o.Experiment.Runs, 1000u);
    EXPECT_TRUE(o.SeedGiven);
    EXPECT_EQ(o.Experiment.Seed, 18446744073709551615u);
    EXPECT_EQ(o.Threads, 2u);
    EXPECT_EQ(o.Shard, (experiment::TShard{3, 8}));
    EXPECT_EQ(o.CsvPath, "-");
    EXPECT_EQ(o.SummaryPath, "s.txt");
    EXPECT_EQ(o.PlotPath, "p.PNG");
    EXPECT_EQ(o.MoviePath, "m.gif");
    EXPECT_EQ(o.Movie.Run, 999u);
    EXPECT_EQ(o.Movie.Every, 65535);
    EXPECT_EQ(o.Movie.DelayMs, 655350);
}

// Every number is decimal whatever its leading zeros (--steps 0100 once played 64 steps).
TEST(Options, LeadingZerosAreDecimal)
{
    const TBatchOptions o =
        Options({"--seed", "0042", "--steps", "0100", "--runs", "010", "--threads", "02", "--movie",
                 "m.gif", "--movie-delay", "0100", "--movie-every", "08", "--movie-run", "09"});
    EXPECT_EQ(o.Experiment.Seed, 42u);
    EXPECT_EQ(o.Experiment.Steps, 100);
    EXPECT_EQ(o.Experiment.Runs, 10u);
    EXPECT_EQ(o.Threads, 2u);
    EXPECT_EQ(o.Movie.DelayMs, 100);
    EXPECT_EQ(o.Movie.Every, 8);
    EXPECT_EQ(o.Movie.Run, 9u);
}

// Without --movie nothing is recorded; with it alone, the first run, every step, 100 ms,
// and the summary still goes to standard output.
TEST(Options, MovieDefaults)
{
    EXPECT_EQ(Options({}).MoviePath, "");
    const TBatchOptions o = Options({"--movie", "m.gif"});
    EXPECT_EQ(o.MoviePath, "m.gif");
    EXPECT_EQ(o.Movie.Run, 0u);
    EXPECT_EQ(o.Movie.Every, 1);
    EXPECT_EQ(o.Movie.DelayMs, 100);
    EXPECT_EQ(o.SummaryPath, "-");
}

// Threads beyond the cores would only cost memory.
TEST(Options, ThreadsAreCappedAtTheCores)
{
    EXPECT_EQ(Options({"--threads", "1024"}, 2).Threads, 2u);
    EXPECT_EQ(Options({"--threads", "1"}, 2).Threads, 1u);
}

// Messages follow the command line, so the outputs are kept in the order typed.
TEST(Options, OutputsInTheOrderTyped)
{
    const TBatchOptions o = Options({"--plot", "p.svg", "--csv", "t.csv"});
    EXPECT_EQ(o.OutputsTyped, (std::vector<std::string>{"--plot", "--csv"}));
}

// The command line's own faults, one line each in one style: the option, then what is
// wrong with what it was given. The first fault typed is the one named.
TEST(Options, FaultsAreOneLineNamingTheOption)
{
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--steps", "0", "--persons", "1"},           "--steps: 0 is not in 1..65535"},
        {{"--persons", "1", "--steps", "0"},           "--persons: 1 is not in 2..5000"},
        {{"--threads", "0"},                           "--threads: 0 is not in 1..4294967295"},
        {{"--threads", ""},                            "--threads: empty value"},
        {{"--runs"},                                   "--runs: missing value: R, a whole number in 1..4294967295"},
        {{"--persons"},                                "--persons: missing value: N or FROM:TO:STEP, persons 2..5000"},
        {{"--csv"},                                    "--csv: missing value: FILE"},
        {{"--csv", ""},                                "--csv: empty value"},
        {{"--csv", "--summary"},                       "--csv: missing file name ('--summary' looks like an option)"},
        {{"--plot=-x.svg"},                            "--plot: missing file name ('-x.svg' looks like an option)"},
        {{"--plot", "picture.gif"},                    "--plot: 'picture.gif' does not end in .svg or .png"},
        {{"--steps", "10", "--steps", "20"},           "--steps: given more than once"},
        {{"--runs", "10", "--runs", "0"},              "--runs: given more than once"},
        {{"--csv", "a", "--csv", "b"},                 "--csv: given more than once"},
        {{"a", "b", "c", "-x"},                        "not expected: a b c -x"},
        {{"--bogus"},                                  "not expected: --bogus"},
        {{"--person", "10"},                           "not expected: --person 10"},
        {{"--movie", "m.gif", "--movie-every", "0"},   "--movie-every: 0 is not in 1..65535"},
        {{"--movie", "m.gif", "--movie-every", "-1"},  "--movie-every: '-1' is not a whole number"},
        {{"--movie", "m.gif", "--movie-delay", "105"}, "--movie-delay: 105 ms is not a multiple of 10 ms (a GIF counts hundredths of a second)"},
        {{"--movie", "m.gif", "--movie-delay", "0"},   "--movie-delay: 0 is not in 10..655350"},
        {{"--movie", "m.gif", "--movie-delay", ""},    "--movie-delay: empty value"},
        {{"--movie", "m.gif", "--movie-run", "3", "--runs", "3"}, "--movie-run: run 3 is not one of the runs 0..2"},
        {{"--movie-every", "2"},                       "--movie-every: only with --movie FILE.gif"},
        {{"--movie", "m.png"},                         "--movie: 'm.png' does not end in .gif"},
        {{"--movie", "-m.gif"},                        "--movie: missing file name ('-m.gif' looks like an option)"},
        {{"--movie", "m.gif", "--movie", "n.gif"},     "--movie: given more than once"},
        {{"--persons", "50", "--persons", "60", "--movie", "m.gif"}, "--movie: records one run of one configuration, and this sweep has 2; give one value each to --persons, --anton and --berta"},
        {{"--persons", "100", "--persons", "200", "--berta", "1,1", "--berta", "2,2", "--plot", "p.svg"}, "--plot: no plot for a sweep in which more than one of --persons, --anton and --berta takes several values (4 configurations): a plot has one input on its x axis; sweep one of them, or leave --plot out and plot the summary"},
        {{"--persons", "100:300:100", "--persons", "200"}, "--persons: 200 is given twice"},
        {{"--persons", "10:10:18446744073709551612"}, "--persons: range '10:10:18446744073709551612' has a STEP above 4998, the widest range of persons"},
        // Every value of the experiment goes through its grammar (tests/experiment).
        {{"--seed", "-1"},                             "--seed: '-1' is not a whole number"},
        {{"--shard", "3/3"},                           "--shard: '3/3': I counts from 0 and must be below K"},
    };
    // clang-format on
    for (const auto& [args, message] : cases)
        EXPECT_EQ(Refusal(args), message) << args[0];
}

TEST(Options, HelpIsReturnedNotRun)
{
    const TCommandLine<TBatchOptions> line = Parse({"--help"});
    EXPECT_FALSE(line.Options.has_value());
    EXPECT_NE(line.Help.find("Usage: zirpax-batch"), std::string::npos);
}

// merge takes the outputs and the tables; its faults are in the same style.
TEST(MergeOptions, TablesAndOutputsInOneStyle)
{
    const auto parse = [](std::vector<std::string> args) {
        args.insert(args.begin(), "merge");
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        return ParseMergeCommandLine(static_cast<int>(argv.size()), argv.data());
    };
    const TMergeOptions o = parse({"--plot", "p.svg", "a.csv", "b.csv.gz"}).Options.value();
    EXPECT_EQ(o.Tables, (std::vector<std::string>{"a.csv", "b.csv.gz"}));
    EXPECT_EQ(o.OutputsTyped, std::vector<std::string>{"--plot"});
    EXPECT_TRUE(parse({"a.csv"}).Options->SummaryPath == "-") << "the summary by default";
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{},                            "TABLE: missing value: the tables of the shards, written with --csv"},
        {{"--csv", "t.csv"},            "TABLE: missing value: the tables of the shards, written with --csv"},
        {{"a.csv", ""},                 "TABLE: empty value"},
        {{"--plot", "p.gif", "a.csv"},  "--plot: 'p.gif' does not end in .svg or .png"},
        {{"a.csv", "--csv"},            "--csv: missing value: FILE"},
        {{"--steps", "3", "a.csv"},     "not expected: --steps"},
    };
    // clang-format on
    for (const auto& [args, message] : cases)
        EXPECT_EQ(Refusal([&] { parse(args); }), message);
}
