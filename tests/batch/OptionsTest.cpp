#include "batch/Options.h"

#include <string>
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
    EXPECT_EQ(o.Experiment.Persons, 1800);
    EXPECT_EQ(o.Experiment.AntonX, 0);
    EXPECT_EQ(o.Experiment.AntonY, 0);
    EXPECT_EQ(o.Experiment.BertaX, 59);
    EXPECT_EQ(o.Experiment.BertaY, 59);
    EXPECT_EQ(o.Experiment.Steps, 1000);
    EXPECT_EQ(o.Runs, 100u);
    EXPECT_EQ(o.FirstRun, 0u);
    EXPECT_EQ(o.RunCount, 100u);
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
                                     "--first-run",
                                     "250",
                                     "--run-count",
                                     "250",
                                     "--csv",
                                     "-",
                                     "--summary",
                                     "s.txt",
                                     "--plot",
                                     "p.PNG"});
    EXPECT_EQ(o.Experiment.Persons, 5000);
    EXPECT_EQ(o.Experiment.AntonX, 12);
    EXPECT_EQ(o.Experiment.AntonY, 59);
    EXPECT_EQ(o.Experiment.BertaX, 0);
    EXPECT_EQ(o.Experiment.BertaY, 3);
    EXPECT_EQ(o.Experiment.Steps, 65535);
    EXPECT_EQ(o.Runs, 1000u);
    EXPECT_TRUE(o.SeedGiven);
    EXPECT_EQ(o.Experiment.Seed, 18446744073709551615u);
    EXPECT_EQ(o.Threads, 2u);
    EXPECT_EQ(o.FirstRun, 250u);
    EXPECT_EQ(o.RunCount, 250u);
    EXPECT_EQ(o.CsvPath, "-");
    EXPECT_EQ(o.SummaryPath, "s.txt");
    EXPECT_EQ(o.PlotPath, "p.PNG");
}

TEST(Options, RunCountDefaultsToTheRestOfTheExperiment)
{
    const TBatchOptions o = Options({"--runs", "10", "--first-run", "7", "--seed", "0"});
    EXPECT_EQ(o.FirstRun, 7u);
    EXPECT_EQ(o.RunCount, 3u);
    EXPECT_TRUE(o.SeedGiven);
    EXPECT_EQ(o.Experiment.Seed, 0u);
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
                                                 {"--persons", "10", "--persons", "20"}}) {
        EXPECT_THROW(Parse(args), EOptionError) << args[0];
    }
}

TEST(Options, HelpIsReturnedNotRun)
{
    const TCommandLine line = Parse({"--help"});
    EXPECT_FALSE(line.Options.has_value());
    EXPECT_NE(line.Help.find("Usage: zirpax-batch"), std::string::npos);
}

TEST(Describe, NamesConfigurationRunsAndSeed)
{
    const TBatchOptions o =
        Options({"--persons", "300", "--anton", "1,2", "--berta", "3,4", "--steps", "50", "--runs",
                 "40", "--first-run", "10", "--run-count", "5", "--seed", "9"});
    EXPECT_EQ(Describe(o),
              "300 persons, Anton at 1,2, Berta at 3,4, 50 steps, runs 10..14 of 40, seed 9");
}
