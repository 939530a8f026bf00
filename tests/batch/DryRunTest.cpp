// What a dry run says of the experiment: its configurations summed up, and how long the
// play would take.
#include "RunTool.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One dry run and what it must print. Args holds only what varies; the test body adds the seed,
// steps, runs and --dry-run that the cases share.
struct TSummaryCase
{
    const char* Name;
    std::vector<std::string> Args;
    std::vector<std::string> Listed; // the configuration lines, in order
    std::string Inputs;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure,
// not its raw bytes.
void PrintTo(const TSummaryCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DryRunSummary : public testing::TestWithParam<TSummaryCase>
{
};

// A few configurations are listed; of many, the first three, how many more and the
// last, then the values each input takes.
TEST_P(DryRunSummary, ListsAFewConfigurationsAndEachInputsValues)
{
    std::vector<std::string> args = GetParam().Args;
    args.insert(args.end(), {"--seed", "3", "--steps", "10", "--runs", "2", "--dry-run"});
    const TToolRun run = RunTool(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    std::vector<std::string> listed;
    // Configuration lines are told from the rest of the plan by their indent of two spaces, and so
    // is the "... 6 more" line. Any other line indented like that would end up in the list and
    // fail the comparison.
    std::ranges::copy_if(lines, std::back_inserter(listed),
                         [](const std::string& l) { return l.starts_with("  "); });
    EXPECT_EQ(listed, GetParam().Listed) << run.Out;
    // Searches for a whole line, so extra text before or after the expected inputs fails.
    EXPECT_NE(std::ranges::find(lines, GetParam().Inputs), lines.end()) << run.Out;
    EXPECT_EQ(run.Err, "") << "no estimate off a terminal";
}

// Four configurations are listed in full. ManyCells has 2 person counts times 5 cells of Berta, 10
// in all: three are shown, then "6 more", then the last. Its X and Y ranges span the cells given,
// 1 to 7 and 1 to 9.
INSTANTIATE_TEST_SUITE_P(
    Experiments, DryRunSummary,
    testing::Values(
        TSummaryCase{"One",
                     {"--persons", "50"},
                     {"  persons 50, Anton at 0,0, Berta at 59,59"},
                     "inputs: persons 50; Anton 0,0; Berta 59,59"},
        TSummaryCase{"Sweep",
                     {"--persons", "100:400:100", "--anton", "1,2"},
                     {"  persons 100, Anton at 1,2, Berta at 59,59",
                      "  persons 200, Anton at 1,2, Berta at 59,59",
                      "  persons 300, Anton at 1,2, Berta at 59,59",
                      "  persons 400, Anton at 1,2, Berta at 59,59"},
                     "inputs: persons 100..400 (4 values); Anton 1,2; Berta 59,59"},
        TSummaryCase{
            "ManyCells",
            {"--persons", "100:200:100", "--berta", "1,1", "--berta", "5,1", "--berta", "3,9",
             "--berta", "2,2", "--berta", "7,7"},
            {"  persons 100, Anton at 0,0, Berta at 1,1",
             "  persons 100, Anton at 0,0, Berta at 5,1",
             "  persons 100, Anton at 0,0, Berta at 3,9", "  ... 6 more",
             "  persons 200, Anton at 0,0, Berta at 7,7"},
            "inputs: persons 100..200 (2 values); Anton 0,0; Berta 5 cells, X 1..7, Y 1..9"}),
    [](const testing::TestParamInfo<TSummaryCase>& p) { return p.param.Name; });

// A design of 256 points is summed up in a few lines, not one each.
TEST(DryRun, SummarisesADesign)
{
    // Persons and Berta vary, so 64 rows of 4 points make the 256. Three listed first and one last
    // leave 252 for the "more" line.
    const TToolRun run = RunTool({"--seed", "3", "--design", "sobol:64", "--persons", "200:1000",
                                  "--berta", "0,0:30,30", "--runs", "2", "--dry-run"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_LT(Lines(run.Out).size(), 20u) << run.Out;
    EXPECT_NE(run.Out.find("\nconfigurations: 256\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\n  ... 252 more\n"), std::string::npos) << run.Out;
    // The values a design draws are matched as any digits; only the lower bounds of Berta's ranges
    // are fixed at 0.
    EXPECT_TRUE(std::regex_search(
        run.Out,
        std::regex(
            R"(\ninputs: persons \d+\.\.\d+ \(\d+ values\); Anton 0,0; Berta \d+ cells, X 0\.\.\d+, Y 0\.\.\d+\n)")))
        << run.Out;
}

// The time is estimated where progress is shown, on standard error, saying it is an
// estimate; the plan keeps its bytes.
TEST(DryRun, EstimatesTheTimeWhereProgressIsShown)
{
    const std::vector<std::string> args{"--seed",    "3",   "--persons", "100:300:100",
                                        "--steps",   "300", "--runs",    "20",
                                        "--threads", "1",   "--dry-run"};
    std::vector<std::string> withProgress = args;
    withProgress.push_back("--progress");
    const TToolRun plain = RunTool(args);
    const TToolRun timed = RunTool(withProgress);
    ASSERT_EQ(timed.ExitCode, 0) << timed.Err;
    // The estimate must go to standard error alone, so that asking for progress leaves the plan on
    // standard output unchanged.
    EXPECT_EQ(timed.Out, plain.Out);
    EXPECT_TRUE(std::regex_match(
        timed.Err,
        std::regex(
            R"(zirpax-batch: time: (about \d+:\d\d:\d\d|less than a second) on 1 thread, an estimate )"
            R"(from timing \d+ steps of the configurations with the fewest and the most persons\n)")))
        << timed.Err;

    std::vector<std::string> autoRuns = args;
    // Element 7 is the value of --runs, here 20. Reordering args above would make this overwrite
    // another option.
    autoRuns[7] = "auto";
    autoRuns.insert(autoRuns.end(),
                    {"--precision", "carriers:5%", "--stop-when", "berta", "--progress"});
    const TToolRun ranged = RunTool(autoRuns);
    ASSERT_EQ(ranged.ExitCode, 0) << ranged.Err;
    // With automatic runs the count is not known beforehand, so the time is a range, from the 10
    // runs of one block to the maximum of 1000.
    EXPECT_TRUE(std::regex_search(
        ranged.Err,
        std::regex(
            R"(time: between \d+:\d\d:\d\d and \d+:\d\d:\d\d \(--runs auto: 10 to 1000 runs a configuration\))")))
        << ranged.Err;
    // --stop-when can end a run before its last step, so the estimate has to say that it may be
    // too high.
    EXPECT_NE(ranged.Err.find("; runs that stop sooner take less\n"), std::string::npos)
        << ranged.Err;

    const TScratchFolder scratch;
    // On a terminal the estimate appears without --progress. It is looked for in Out, which here
    // carries what the terminal showed, standard error included.
    const TToolRun onTerminal = RunToolOnTerminal(args, scratch.Path);
    EXPECT_NE(onTerminal.Out.find("zirpax-batch: time: "), std::string::npos) << onTerminal.Out;
    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    // --quiet wins over the terminal and drops the estimate.
    const TToolRun hushed = RunToolOnTerminal(quiet, scratch.Path);
    EXPECT_EQ(hushed.Out.find("time:"), std::string::npos) << hushed.Out;
}

} // namespace
