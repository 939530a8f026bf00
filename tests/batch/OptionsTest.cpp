#include "batch/Options.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::batch;

namespace {

TCommandLine Parse(std::vector<std::string> args, unsigned cores = 4)
{
    args.insert(args.begin(), "zirpax-batch");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cores);
}

TBatchOptions Options(std::vector<std::string> args, unsigned cores = 4)
{
    TCommandLine line = Parse(std::move(args), cores);
    EXPECT_TRUE(line.Options.has_value());
    return line.Options.value_or(TBatchOptions{});
}

} // namespace

TEST(Options, DefaultsAreTheWindowsStartValues)
{
    const TBatchOptions o = Options({}, 6);
    EXPECT_EQ(o.Sweep.Persons, std::vector<int>{1800});
    EXPECT_EQ(o.Sweep.Antons, (std::vector<TCell>{TCell{0, 0}}));
    EXPECT_EQ(o.Sweep.Bertas, (std::vector<TCell>{TCell{59, 59}}));
    EXPECT_EQ(o.Sweep.Steps, 1000);
    EXPECT_EQ(o.Sweep.Runs, 100u);
    EXPECT_EQ(o.Shard, TShard{});
    EXPECT_FALSE(o.ShardGiven);
    EXPECT_EQ(o.Threads, 6u);
    EXPECT_FALSE(o.SeedGiven);
    // With no output named, the summary goes to standard output.
    EXPECT_EQ(o.SummaryPath, "-");
    EXPECT_TRUE(o.CsvPath.empty());
}

TEST(Options, EveryValueIsTaken)
{
    const TBatchOptions o = Options({"--persons",
                                     "5000",
                                     "--anton",
                                     "12,59",
                                     "--berta=0,3",
                                     "--steps",
                                     "65535",
                                     "--runs",
                                     "1000",
                                     "--seed",
                                     "18446744073709551615",
                                     "--threads",
                                     "2",
                                     "--shard",
                                     "3/8",
                                     "--csv",
                                     "-",
                                     "--summary",
                                     "s.txt",
                                     "--plot",
                                     "p.PNG",
                                     "--movie",
                                     "m.gif",
                                     "--movie-run",
                                     "999",
                                     "--movie-every",
                                     "65535",
                                     "--movie-delay",
                                     "655350"});
    EXPECT_EQ(o.Sweep.Persons, std::vector<int>{5000});
    EXPECT_EQ(o.Sweep.Antons, (std::vector<TCell>{TCell{12, 59}}));
    EXPECT_EQ(o.Sweep.Bertas, (std::vector<TCell>{TCell{0, 3}}));
    EXPECT_EQ(o.Sweep.Steps, 65535);
    EXPECT_EQ(o.Sweep.Runs, 1000u);
    EXPECT_TRUE(o.SeedGiven);
    EXPECT_EQ(o.Sweep.Seed, 18446744073709551615u);
    EXPECT_EQ(o.Threads, 2u);
    EXPECT_TRUE(o.ShardGiven);
    EXPECT_EQ(o.Shard, (TShard{3, 8}));
    EXPECT_EQ(o.CsvPath, "-");
    EXPECT_EQ(o.SummaryPath, "s.txt");
    EXPECT_EQ(o.PlotPath, "p.PNG");
    EXPECT_EQ(o.MoviePath, "m.gif");
    EXPECT_EQ(o.Movie.Run, 999u);
    EXPECT_EQ(o.Movie.Every, 65535);
    EXPECT_EQ(o.Movie.DelayMs, 655350);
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

// Values add up in the order typed; a range gives FROM, FROM+STEP, ... up to TO.
TEST(Options, SweepValuesInTheOrderGiven)
{
    struct TCase
    {
        std::vector<std::string> Args;
        std::vector<int> Persons;
    };
    const std::vector<TCase> cases{
        {{"--persons", "200:1000:200"}, {200, 400, 600, 800, 1000}},
        {{"--persons", "200:1000:300"}, {200, 500, 800}},
        {{"--persons", "7:7:5"}, {7}},
        {{"--persons", "5000", "--persons", "2:4:1"}, {5000, 2, 3, 4}},
        {{"--persons=10", "--persons", "30"}, {10, 30}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Options(c.Args).Sweep.Persons, c.Persons) << c.Args[1];
    const TBatchOptions cells =
        Options({"--berta", "3,4", "--anton", "1,1", "--berta", "0,0", "--anton", "2,2"});
    EXPECT_EQ(cells.Sweep.Antons, (std::vector<TCell>{{1, 1}, {2, 2}}));
    EXPECT_EQ(cells.Sweep.Bertas, (std::vector<TCell>{{3, 4}, {0, 0}}));
}

TEST(Sweep, ConfigurationsPersonsOutermostBertaFastest)
{
    TSweep s;
    s.Persons = {100, 200};
    s.Antons = {{0, 0}, {1, 1}};
    s.Bertas = {{5, 5}, {6, 6}, {7, 7}};
    s.Runs = 4;
    ASSERT_EQ(s.Configurations(), 12u);
    EXPECT_EQ(s.Pairs(), 48u);
    const TExperiment c0 = s.Configuration(0);
    EXPECT_EQ(std::tie(c0.Persons, c0.AntonX, c0.BertaX), std::make_tuple(100, 0, 5));
    const TExperiment c1 = s.Configuration(1);
    EXPECT_EQ(std::tie(c1.Persons, c1.AntonX, c1.BertaX), std::make_tuple(100, 0, 6));
    const TExperiment c3 = s.Configuration(3);
    EXPECT_EQ(std::tie(c3.Persons, c3.AntonX, c3.BertaX), std::make_tuple(100, 1, 5));
    const TExperiment c11 = s.Configuration(11);
    EXPECT_EQ(std::tie(c11.Persons, c11.AntonX, c11.BertaX), std::make_tuple(200, 1, 7));
    EXPECT_EQ(s.Axis(), TSweepAxis::Several);
}

// K parts cover every pair once, in order, and differ in size by at most one.
TEST(Shard, PartsAreContiguousAndNearEqual)
{
    for (const auto& [pairs, parts] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {12, 3}, {10, 3}, {7, 7}, {3, 5}, {1, 1}, {5000, 12}}) {
        std::uint64_t next = 0;
        std::uint64_t smallest = pairs;
        std::uint64_t largest = 0;
        for (std::uint64_t i = 0; i < parts; ++i) {
            const TShard shard{i, parts};
            EXPECT_EQ(shard.Begin(pairs), next) << i << "/" << parts << " of " << pairs;
            next = shard.End(pairs);
            smallest = std::min(smallest, shard.End(pairs) - shard.Begin(pairs));
            largest = std::max(largest, shard.End(pairs) - shard.Begin(pairs));
        }
        EXPECT_EQ(next, pairs);
        EXPECT_LE(largest - smallest, 1u);
    }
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

TEST(Options, UnknownOrIncompleteOptionsAreRefused)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--person", "10"},
                                                 {"--persons"},
                                                 {"stray"},
                                                 {"--runs", "10", "--runs", "20"}}) {
        EXPECT_THROW(Parse(args), EOptionError) << args[0];
    }
}

TEST(Options, HelpIsReturnedNotRun)
{
    const TCommandLine line = Parse({"--help"});
    EXPECT_FALSE(line.Options.has_value());
    EXPECT_NE(line.Help.find("Usage: zirpax-batch"), std::string::npos);
}

// The line at the top of every output plays the experiment again, and reads back.
TEST(ExperimentArguments, ReadBackGiveTheSameExperiment)
{
    const TBatchOptions o =
        Options({"--persons", "300:500:100", "--anton", "1,2", "--berta", "3,4", "--steps", "50",
                 "--runs", "40", "--seed", "9", "--shard", "1/4"});
    const std::string line = ExperimentArguments(o.Sweep, o.Shard, true);
    EXPECT_EQ(line, "--seed 9 --steps 50 --runs 40 --persons 300 --persons 400 --persons 500 "
                    "--anton 1,2 --berta 3,4 --shard 1/4");
    std::vector<std::string> words;
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t space = line.find(' ', at);
        words.push_back(line.substr(at, space - at));
        at = space == std::string::npos ? space : space + 1;
    }
    const TBatchOptions again = Options(words);
    EXPECT_EQ(again.Sweep, o.Sweep);
    EXPECT_EQ(again.Shard, o.Shard);
    EXPECT_EQ(ExperimentArguments(o.Sweep, o.Shard, false).find("--shard"), std::string::npos);
}
