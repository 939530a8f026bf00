// Every output keeps its bytes under a locale whose decimal mark is a comma: Qt's start
// sets the C library's locale from the environment, and no number may be formatted
// through it.
#include "RunTool.h"

#include <clocale>
#include <locale.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

const char* const CommaLocale = "de_DE.UTF-8";

bool LocaleExists(const char* name)
{
    // newlocale builds a separate locale object and leaves this process's own locale as it was; it
    // gives a null object when the name is not installed.
    const locale_t made = newlocale(LC_ALL_MASK, name, nullptr);
    if (made == locale_t{})
        return false;
    freelocale(made);
    return true;
}

// One case: commands played in turn in one folder, each output file named relative to it.
struct TLocaleCase
{
    const char* Name;
    // Each inner vector is the arguments of one command. Their order matters: MergeWithAPlot plays
    // two shards into a.csv and b.csv.gz, which its third command reads.
    std::vector<std::vector<std::string>> Commands;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TLocaleCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const TLocaleCase& c, std::ostream* out)
{
    *out << c.Name;
}

// What the commands left: every file's bytes, and what each command said and how it ended.
struct TOutcome
{
    // Files[i] and Contents[i] belong together; Said has one entry per command instead, in the
    // order played.
    std::vector<std::string> Files;
    std::vector<std::string> Contents;
    std::vector<std::string> Said;
};

TOutcome Play(const TLocaleCase& c, const std::string& folder,
              const std::vector<std::string>& environment)
{
    TOutcome outcome;
    for (const auto& command : c.Commands) {
        TToolSetup setup;
        setup.Folder = folder;
        setup.Environment = environment;
        const TToolRun run = RunTool(command, setup);
        // The exit code stands on a line of its own at the front, so a success starts with "0\n"
        // whatever the tool printed after it; the end of the test relies on that.
        outcome.Said.push_back(std::to_string(run.ExitCode) + "\n" + run.Out + run.Err);
    }
    // Listed after the last command, so tables that one command wrote for another are compared as
    // well.
    outcome.Files = FolderContents(folder);
    for (const std::string& name : outcome.Files)
        outcome.Contents.push_back(ReadFile(folder + "/" + name));
    return outcome;
}

class Locale : public testing::TestWithParam<TLocaleCase>
{
};

TEST_P(Locale, EveryOutputHasTheBytesOfTheCLocale)
{
    // Skipped, not passed: where the locale is missing, setlocale fails and the decimal point
    // stays, so the comparisons would hold without testing anything.
    if (!LocaleExists(CommaLocale))
        GTEST_SKIP() << CommaLocale << " is not installed here (scripts/test makes it)";
    TScratchFolder scratch;
    const std::string plain = scratch.File("c");
    const std::string comma = scratch.File("comma");
    ASSERT_EQ(mkdir(plain.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(comma.c_str(), 0755), 0);

    const TOutcome expected = Play(GetParam(), plain, {"LC_ALL=C"});
    // LANG alone, LC_NUMERIC alone and LC_ALL each bring the comma.
    for (const std::string setting : {"LANG=", "LC_NUMERIC=", "LC_ALL="}) {
        SCOPED_TRACE(setting + CommaLocale);
        // LC_ALL outranks LC_NUMERIC, which outranks LANG, so all three are cleared first, or an
        // inherited one could hide the setting under test. That setting goes last, where its name
        // stands for the second time and has to win.
        std::vector<std::string> environment{"LC_ALL=", "LANG=", "LC_NUMERIC="};
        environment.push_back(setting + CommaLocale);
        const TOutcome got = Play(GetParam(), comma, environment);
        // Has to stop here on a difference, since the loop below uses one index for both outcomes.
        ASSERT_EQ(got.Files, expected.Files);
        for (std::size_t i = 0; i < got.Files.size(); ++i)
            EXPECT_EQ(got.Contents[i], expected.Contents[i]) << got.Files[i];
        EXPECT_EQ(got.Said, expected.Said);
        // The next setting plays in the same folder, where a leftover file could pass for one the
        // tool did not write.
        for (const std::string& name : got.Files)
            ASSERT_EQ(unlink((comma + "/" + name).c_str()), 0) << name;
    }
    // Equal outcomes could also be equal failures, so the reference's commands must each have
    // exited with 0.
    for (const std::string& said : expected.Said)
        EXPECT_EQ(said.substr(0, 2), "0\n") << said;
}

using TCommand = std::vector<std::string>;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Outputs, Locale, testing::Values(
    TLocaleCase{"SummaryTableAndPlot", {TCommand{
        "--seed", "7", "--steps", "100", "--runs", "10", "--plot", "p.svg", "--summary", "s.csv",
        "--csv", "t.csv"}}},
    TLocaleCase{"SummaryOnStandardOutputBesideAPicture", {TCommand{
        "--seed", "7", "--steps", "100", "--runs", "10", "--plot", "p.png", "--summary", "-"}}},
    TLocaleCase{"SweepGzipTableAndPlot", {TCommand{
        "--seed", "8", "--steps", "60", "--runs", "6", "--persons", "200:600:200",
        "--stop-when", "deniers>=10%", "--every", "5", "--plot", "p.svg", "--csv", "t.csv.gz",
        "--summary", "s.csv"}}},
    TLocaleCase{"RunsToAPrecision", {TCommand{
        "--seed", "3", "--steps", "80", "--runs", "auto", "--precision", "carriers:20%",
        "--max-runs", "40", "--plot", "p.svg", "--summary", "s.csv", "--statistics", "st.csv"}}},
    TLocaleCase{"SobolDesignWithItsIndices", {TCommand{
        "--seed", "2", "--design", "sobol:4", "--persons", "200:400", "--berta", "0,0:59,59",
        "--steps", "40", "--runs", "2", "--summary", "s.csv", "--sensitivity", "i.csv",
        "--sensitivity-plot", "i.svg"}}},
    TLocaleCase{"MergeWithAPlot", {
        TCommand{"--seed", "9", "--steps", "50", "--runs", "8", "--persons", "300:500:200",
                 "--shard", "0/2", "--csv", "a.csv"},
        TCommand{"--seed", "9", "--steps", "50", "--runs", "8", "--persons", "300:500:200",
                 "--shard", "1/2", "--csv", "b.csv.gz"},
        TCommand{"merge", "b.csv.gz", "a.csv", "--summary", "s.csv", "--plot", "p.png",
                 "--csv", "t.csv", "--statistics", "st.csv"}}},
    TLocaleCase{"Movie", {TCommand{
        "--seed", "4", "--steps", "20", "--runs", "2", "--movie", "m.gif", "--movie-run", "1",
        "--summary", "s.csv"}}},
    TLocaleCase{"DryRun", {TCommand{
        "--seed", "5", "--steps", "20", "--runs", "auto", "--precision", "carriers:5%",
        "--plot", "p.svg", "--dry-run"}}}),
    [](const testing::TestParamInfo<TLocaleCase>& c) { return std::string(c.param.Name); });
// clang-format on

} // namespace
