#include "RunTool.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Small runs: these tests are about the tool's behaviour, not about the model.
const std::vector<std::string> Small{"--persons", "300", "--steps", "40", "--runs", "8"};

std::vector<std::string> With(std::vector<std::string> args)
{
    args.insert(args.begin(), Small.begin(), Small.end());
    return args;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<long long> Fields(const std::string& row)
{
    std::vector<long long> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(std::stoll(field));
    return fields;
}

} // namespace

TEST(Tool, HelpNamesEveryOption)
{
    const TToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.empty()) << run.Err;
    for (const char* option :
         {"--persons", "--anton", "--berta", "--steps", "--runs", "--seed", "--threads",
          "--first-run", "--run-count", "--csv", "--summary", "--plot", "--help"})
        EXPECT_NE(run.Out.find(option), std::string::npos) << option;
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  130 ", "\n  143 "})
        EXPECT_NE(run.Out.find(code), std::string::npos) << code;
}

// A device such as /dev/null may take several outputs: nothing there to garble.
TEST(Tool, DevicesMayTakeSeveralOutputs)
{
    const TToolRun run =
        RunTool(With({"--seed", "1", "--csv", "/dev/null", "--summary", "/dev/null"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Err.empty()) << run.Err;
}

TEST(Tool, SameSeedGivesTheSameBytesForAnyThreadCount)
{
    TScratchFolder scratch;
    std::vector<std::string> outputs[2];
    for (int threads : {1, 2}) {
        const std::string t = std::to_string(threads);
        const TToolRun run = RunTool(
            With({"--seed", "77", "--threads", t, "--csv", scratch.File(t + ".csv"), "--summary",
                  scratch.File(t + ".txt"), "--plot", scratch.File(t + ".svg")}));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_TRUE(run.Err.empty()) << run.Err;
        for (const char* ext : {".csv", ".txt", ".svg"})
            outputs[threads - 1].push_back(ReadFile(scratch.File(t + ext)));
    }
    ASSERT_FALSE(outputs[0][0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(Tool, ShardsConcatenatedInOrderEqualOneWholeRun)
{
    const TToolRun whole = RunTool(With({"--seed", "5", "--csv", "-"}));
    ASSERT_EQ(whole.ExitCode, 0) << whole.Err;
    std::string joined;
    for (const auto& [first, count] :
         std::vector<std::pair<const char*, const char*>>{{"0", "3"}, {"3", "1"}, {"4", "4"}}) {
        const TToolRun shard = RunTool(With({"--seed", "5", "--csv", "-", "--first-run", first,
                                             "--run-count", count, "--threads", "2"}));
        ASSERT_EQ(shard.ExitCode, 0) << shard.Err;
        joined += shard.Out;
    }
    EXPECT_EQ(joined, whole.Out);
}

TEST(Tool, TableHasAHeaderAndRowsThatAddUpToTheOrdinaryPersons)
{
    const TToolRun run = RunTool(With({"--seed", "3", "--csv", "-"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 1u + 8u * 40u);
    EXPECT_EQ(lines[0], "seed,run,step,carriers,deniers,passive,untouched,berta_reached");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<long long> f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 8u) << lines[i];
        EXPECT_EQ(f[0], 3);
        EXPECT_EQ(f[1], static_cast<long long>((i - 1) / 40));
        EXPECT_EQ(f[2], static_cast<long long>((i - 1) % 40 + 1));
        ASSERT_EQ(f[3] + f[4] + f[5] + f[6], 298) << lines[i];
    }
}

TEST(Tool, DifferentSeedsGiveDifferentRuns)
{
    const TToolRun a = RunTool(With({"--seed", "1", "--csv", "-"}));
    const TToolRun b = RunTool(With({"--seed", "2", "--csv", "-"}));
    ASSERT_EQ(a.ExitCode, 0);
    ASSERT_EQ(b.ExitCode, 0);
    // Compare the counts only: the seed column differs anyway.
    const auto counts = [](const std::string& table) {
        std::string out;
        for (const std::string& line : Lines(table))
            out += line.substr(line.find(',')) + '\n';
        return out;
    };
    EXPECT_NE(counts(a.Out), counts(b.Out));
}

// Without --seed the tool picks one, says which, writes it into its outputs, and that
// seed repeats the experiment.
TEST(Tool, ClockSeedIsPrintedWrittenAndRepeatable)
{
    const TToolRun first = RunTool(With({"--csv", "-"}));
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const std::string prefix = "zirpax-batch: seed ";
    ASSERT_EQ(first.Err.rfind(prefix, 0), 0u) << first.Err;
    const std::string seed =
        first.Err.substr(prefix.size(), first.Err.find(' ', prefix.size()) - prefix.size());
    EXPECT_EQ(Lines(first.Out).at(1).rfind(seed + ",0,1,", 0), 0u);

    const TToolRun again = RunTool(With({"--csv", "-", "--seed", seed}));
    ASSERT_EQ(again.ExitCode, 0);
    EXPECT_TRUE(again.Err.empty()) << again.Err;
    EXPECT_EQ(again.Out, first.Out);
}

TEST(Tool, SummaryNamesTheExperimentAndEndsWithStatistics)
{
    const TToolRun run = RunTool(With({"--seed", "11", "--summary", "-"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 2u + 8u + 1u + 6u);
    EXPECT_EQ(lines[0], "# 300 persons, Anton at 0,0, Berta at 59,59, 40 steps, runs 0..7 of 8, "
                        "seed 11");
    EXPECT_EQ(lines[1], "seed,run,berta_step,carriers,deniers,passive,untouched");
    EXPECT_EQ(lines[2].rfind("11,0,", 0), 0u);
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "statistic,berta_step,carriers,deniers,passive,untouched");
    EXPECT_EQ(lines[16].rfind("p90,", 0), 0u);
}

TEST(Tool, PngPlotIsAPngFile)
{
    TScratchFolder scratch;
    const std::string png = scratch.File("plot.png");
    const TToolRun run = RunTool(With({"--seed", "1", "--plot", png}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Err.empty()) << run.Err;
    EXPECT_EQ(ReadFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
}
