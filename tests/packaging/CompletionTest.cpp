// The bash completions of zirpax-batch and Zirpax, run in bash as bash-completion runs
// them on Tab.
#include "Command.h"
#include "HelpOptions.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Sources bash-completion and our script, finds the function registered for the
// program, and calls it on the words after the program's name, the last one being
// completed; prints COMPREPLY, one word a line.
const char* const Driver = R"(
source "$1" || exit 1
source "$2" || exit 1
program=$3
binding=$(complete -p "$program") || exit 1
function=${binding##*-F }
function=${function%% *}
COMP_WORDS=("$program" "${@:4}")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
# The line as typed: bash splits "--csv=x" into "--csv" "=" "x".
COMP_LINE=$program
for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
  if [[ ${COMP_WORDS[i]} == = || ${COMP_WORDS[i - 1]} == = ]]; then
    COMP_LINE+=${COMP_WORDS[i]}
  else
    COMP_LINE+=" ${COMP_WORDS[i]}"
  fi
done
COMP_POINT=${#COMP_LINE}
"$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

// What the completion of `program` (zirpax-batch unless named) offers for `words`.
std::set<std::string> Complete(const std::vector<std::string>& words,
                               const std::string& folder = {},
                               const std::string& program = "zirpax-batch")
{
    const char* script =
        program == "Zirpax" ? ZIRPAX_WINDOW_COMPLETION_SCRIPT : ZIRPAX_COMPLETION_SCRIPT;
    std::vector<std::string> argv{"bash", "--norc", "--noprofile",          "-c",
                                  Driver, "driver", ZIRPAX_BASH_COMPLETION, script,
                                  program};
    argv.insert(argv.end(), words.begin(), words.end());
    const TCommandRun run = RunCommand(argv, folder);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    std::set<std::string> offered;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            offered.insert(line);
    return offered;
}

struct TCompletionCase
{
    const char* Name;
    std::vector<std::string> Words;
    std::set<std::string> Offered;
};

void PrintTo(const TCompletionCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CompletionTest : public testing::TestWithParam<TCompletionCase>
{
};

// Every case runs in a folder holding a file of each ending and a subfolder, which is
// offered wherever file names are, to walk into.
TEST_P(CompletionTest, OffersWhatTheWordCanBe)
{
    TScratchFolder folder;
    for (const char* name :
         {"a.csv", "b.csv.gz", "c.txt", "d.svg", "e.png", "f.gif", "g.csv.bz2", "h.dat"})
        folder.Touch(name);
    RunCommand({"mkdir", folder.Path + "/sub"});
    EXPECT_EQ(Complete(GetParam().Words, folder.Path), GetParam().Offered);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CompletionTest,
    testing::Values(
        TCompletionCase{"AnOption", {"--cs"}, {"--csv"}},
        TCompletionCase{"OptionsSharingAPrefix",
                        {"--movie-"},
                        {"--movie-run", "--movie-every", "--movie-delay"}},
        TCompletionCase{"TheSubcommand", {"me"}, {"merge"}},
        TCompletionCase{"TheSubcommandAsFirstWordOnly", {"--runs", "5", "me"}, {}},
        TCompletionCase{"MergesOwnOptions",
                        {"merge", "--"},
                        {"--help", "--version", "--csv", "--summary", "--statistics",
                         "--sensitivity", "--sensitivity-plot", "--plot", "--dry-run"}},
        TCompletionCase{"TablesForCsv", {"--csv", ""}, {"a.csv", "b.csv.gz", "c.txt", "sub"}},
        TCompletionCase{"TablesForSummary", {"--summary", "b"}, {"b.csv.gz"}},
        TCompletionCase{
            "TablesAfterAnEqualsSign", {"--csv", "=", ""}, {"a.csv", "b.csv.gz", "c.txt", "sub"}},
        TCompletionCase{"PicturesForPlot", {"--plot", ""}, {"d.svg", "e.png", "sub"}},
        TCompletionCase{
            "PicturesForSensitivityPlot", {"--sensitivity-plot", ""}, {"d.svg", "e.png", "sub"}},
        TCompletionCase{"GifForMovie", {"--seed", "7", "--movie", ""}, {"f.gif", "sub"}},
        TCompletionCase{"NothingForANumber", {"--steps", ""}, {}},
        TCompletionCase{"MergeReadsTables", {"merge", "a.csv", ""}, {"a.csv", "b.csv.gz", "sub"}},
        TCompletionCase{
            "PicturesForMergesPlot", {"merge", "--plot", ""}, {"d.svg", "e.png", "sub"}}),
    [](const testing::TestParamInfo<TCompletionCase>& p) { return p.param.Name; });

class WindowCompletionTest : public testing::TestWithParam<TCompletionCase>
{
};

TEST_P(WindowCompletionTest, OffersWhatTheWordCanBe)
{
    EXPECT_EQ(Complete(GetParam().Words, {}, "Zirpax"), GetParam().Offered);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, WindowCompletionTest, testing::Values(
    TCompletionCase{"AnOption", {"--s"}, {"--seed"}},
    TCompletionCase{"QtsOptionsToo", {"-p"}, {"-platform"}},
    TCompletionCase{"NothingForASeed", {"--seed", ""}, {}},
    TCompletionCase{"PlatformsQtHas", {"-platform", "off"}, {"offscreen"}},
    TCompletionCase{"Styles", {"-style", ""}, {"Fusion", "Windows"}}),
    [](const testing::TestParamInfo<TCompletionCase>& p) { return p.param.Name; });
// clang-format on

struct THelpCase
{
    const char* Name;
    std::vector<std::string> HelpArgs;   // after the program
    std::vector<std::string> Completing; // the words whose last one is completed
    std::string Program = "zirpax-batch";
    // Offered besides what --help lists: Qt's options, which the window's help names in
    // its text but not in its list.
    std::set<std::string> Besides{};
};

void PrintTo(const THelpCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CompletionMatchesHelpTest : public testing::TestWithParam<THelpCase>
{
};

// The completion offers exactly the options --help lists, so an option added to or
// dropped from the tool shows up here until the completion follows.
TEST_P(CompletionMatchesHelpTest, OffersEveryOptionOfHelpAndNoOther)
{
    const THelpCase& c = GetParam();
    std::vector<std::string> argv{c.Program == "Zirpax" ? ZIRPAX_PROGRAM : ZIRPAX_BATCH_PROGRAM};
    argv.insert(argv.end(), c.HelpArgs.begin(), c.HelpArgs.end());
    const TCommandRun help = RunCommand(argv);
    ASSERT_EQ(help.ExitCode, 0) << help.Err;
    std::set<std::string> listed = OptionsInHelp(help.Out);
    ASSERT_TRUE(listed.contains("--version")) << help.Out;
    for (const std::string& option : c.Besides) {
        EXPECT_NE(help.Out.find(option), std::string::npos) << option << " is not in the help";
        listed.insert(option);
    }

    EXPECT_EQ(Complete(c.Completing, {}, c.Program), listed);
}

INSTANTIATE_TEST_SUITE_P(
    Help, CompletionMatchesHelpTest,
    testing::Values(
        THelpCase{"Main", {"--help"}, {"-"}},
        THelpCase{"Merge", {"merge", "--help"}, {"merge", "-"}},
        THelpCase{"Window", {"--help"}, {"-"}, "Zirpax", {"-platform", "-style", "-display"}}),
    [](const testing::TestParamInfo<THelpCase>& p) { return p.param.Name; });

} // namespace
