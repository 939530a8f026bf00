// The line at the top of a table plays the experiment again when pasted into a shell:
// values a shell would read otherwise (a stop condition's > or <) stand in quotes, so
// that no file is created or truncated by the paste, and merge still reads the line.
#include "RunTool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string Prefix = "# zirpax-batch ";

TEST(ReplayLine, PastedIntoAShellPlaysTheSameExperimentAndTouchesNoOtherFile)
{
    TScratchFolder scratch;
    const std::string folder = scratch.File("");
    const TToolRun first =
        RunTool({"--seed", "3", "--steps", "80", "--runs", "4", "--stop-when", "deniers>carriers",
                 "--stop-when", "carriers>=90%", "--stop-when", "untouched<100", "--csv", "t.csv"},
                {.Folder = folder});
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const std::string table = ReadFile(scratch.File("t.csv"));
    const std::string line = table.substr(0, table.find('\n'));
    ASSERT_TRUE(line.starts_with(Prefix)) << line;
    EXPECT_NE(line.find("'deniers>carriers'"), std::string::npos) << line;

    // The line as a user pastes it after the tool's name.
    const TToolRun shell = RunTool({line.substr(Prefix.size()), "--csv", "again.csv"},
                                   {.Folder = folder, .ThroughShell = true});
    ASSERT_EQ(shell.ExitCode, 0) << shell.Err;
    EXPECT_EQ(FolderContents(folder), (std::vector<std::string>{"again.csv", "t.csv"}));
    EXPECT_EQ(ReadFile(scratch.File("again.csv")), table);

    const TToolRun merged = RunTool({"merge", "t.csv", "--csv", "merged.csv"}, {.Folder = folder});
    ASSERT_EQ(merged.ExitCode, 0) << merged.Err;
    EXPECT_EQ(ReadFile(scratch.File("merged.csv")), table);
}

TEST(ReplayLine, TheDryRunsExperimentLineIsQuotedAlike)
{
    const TToolRun dry =
        RunTool({"--seed", "3", "--steps", "80", "--stop-when", "carriers>=90%", "--dry-run"});
    ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_NE((dry.Out + dry.Err).find("--stop-when 'carriers>=90%'"), std::string::npos)
        << dry.Out << dry.Err;
}

} // namespace
