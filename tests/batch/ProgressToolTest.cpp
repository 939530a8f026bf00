// The progress the real tool shows on standard error: on a terminal, off one, or not.
#include "RunTool.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> Small{"--seed", "1",       "--runs", "300",   "--persons",
                                     "100",    "--steps", "40",     "--csv", "t.csv"};

// Each state the terminal was drawn in: the text between carriage returns, without the
// erase to the end of the line and the final line break.
std::vector<std::string> Redraws(const std::string& shown)
{
    std::vector<std::string> redraws;
    std::size_t at = 0;
    while (at < shown.size()) {
        std::size_t end = shown.find('\r', at);
        if (end == std::string::npos)
            end = shown.size();
        std::string redraw =
            std::regex_replace(shown.substr(at, end - at), std::regex("\x1b\\[K|\n"), "");
        if (!redraw.empty())
            redraws.push_back(redraw);
        at = end + 1;
    }
    return redraws;
}

} // namespace

// At 50 columns no redraw may wrap, or each would leave a line behind; the last says
// the total time.
TEST(ProgressTool, FitsANarrowTerminalAndEndsWithTheTotalTime)
{
    const TScratchFolder scratch;
    const TToolRun run = RunToolOnTerminal(Small, scratch.Path, 50);
    ASSERT_EQ(run.ExitCode, 0) << run.Out;
    const std::vector<std::string> redraws = Redraws(run.Out);
    ASSERT_FALSE(redraws.empty()) << run.Out;
    for (const std::string& redraw : redraws)
        EXPECT_LE(redraw.size(), 49u) << redraw;
    EXPECT_TRUE(
        std::regex_search(redraws.back(), std::regex(R"(300/300 runs.* \d+:\d\d:\d\d in all$)")))
        << redraws.back();
    EXPECT_TRUE(run.Out.ends_with("\n"));
}

TEST(ProgressTool, QuietShowsNothingEvenOnATerminal)
{
    const TScratchFolder scratch;
    const TToolRun run = RunToolOnTerminal(With(Small, {"--quiet"}), scratch.Path, 80);
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_EQ(run.Out, "");
}

// A log (a Slurm job's) gets nothing unless asked, and then whole lines in the tool's
// voice, never a control character.
TEST(ProgressTool, OffATerminalOnlyWithProgress)
{
    const TScratchFolder scratch;
    TToolSetup setup;
    setup.Folder = scratch.Path;
    const TToolRun silent = RunTool(Small, setup);
    EXPECT_EQ(silent.ExitCode, 0) << silent.Err;
    EXPECT_EQ(silent.Err, "");

    const TToolRun logged = RunTool(With(Small, {"--progress"}), setup);
    EXPECT_EQ(logged.ExitCode, 0) << logged.Err;
    EXPECT_TRUE(std::regex_match(
        logged.Err, std::regex(R"((zirpax-batch: \d+/\d+ runs, [0-9.]+ runs/s, [0-9:?]+ left\n)*)"
                               R"(zirpax-batch: 300 runs in \d+:\d\d:\d\d\n)")))
        << logged.Err;
}

// With --runs auto the runs to come are estimated from those the configurations need,
// never counted as --max-runs of each (3000 here).
TEST(ProgressTool, RunsToPrecisionCountTowardsTheRunsNeeded)
{
    const TScratchFolder scratch;
    const TToolRun run =
        RunToolOnTerminal({"--seed", "1", "--runs", "auto", "--precision", "carriers:50%",
                           "--persons", "100:300:100", "--steps", "40", "--csv", "t.csv"},
                          scratch.Path, 80);
    ASSERT_EQ(run.ExitCode, 0) << run.Out;
    const std::vector<std::string> redraws = Redraws(run.Out);
    ASSERT_GE(redraws.size(), 2u) << run.Out;
    const std::regex expected(R"(\d+/~(\d+) runs)");
    std::smatch total;
    ASSERT_TRUE(std::regex_search(redraws.front(), total, expected)) << redraws.front();
    for (const std::string& redraw : redraws)
        if (std::regex_search(redraw, total, expected)) {
            EXPECT_LT(std::stoull(total[1]), 3000u) << redraw;
        }
    EXPECT_NE(redraws.back().find(" in all"), std::string::npos) << redraws.back();
}
