/*
 * Feeds one run's table rows, and for some cases its summary row, to ReadRun from strings in
 * memory and checks the outcome. Each entry of Cases holds the options of an experiment, the texts
 * to read and the refusal expected. The test body parses the options, wraps the texts in line
 * sources named t.csv and s.csv, and catches EMergeError. A refusal has to match word for word,
 * with its file and line; an accepted run goes on to have its rows, last step and outcome checked.
 */
#include "tables/RunRows.h"

#include "experiment/ExperimentText.h"
#include "experiment/Statistics.h"
#include "tables/Summary.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

// 10 persons, so 8 ordinary ones; run 0 of its one configuration, point 0, Anton at 0,0
// and Berta at 59,59.
constexpr const char* Run0 = "0,1,10,0,0,59,59,0,";

// One reading to try. The cases share a model of 8 ordinary persons, so the four counts of a good
// row add up to 8: in "3,5,1,0,2,1" step 3 has 5 + 1 + 0 + 2, and the last cell says that Berta
// was reached.
struct TCase
{
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores.
    const char* Name;
    const char* Experiment; // after --seed 1 --persons 10 --runs 2
    // An accepted case gets exactly this text back in the result, so it must be written as the
    // tool writes it, newlines included.
    std::string Table;      // the rows after the header
    // Without a value ReadRun is given a null summary, and an accepted run then has no outcome.
    std::optional<std::string> Summary;
    std::string Refusal; // empty: read
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of TCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const TCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Builds table text from the cells that follow the run's own columns: "1,1,0,0,7,0" becomes
// "0,1,10,0,0,59,59,0,1,1,0,0,7,0" and a newline. It runs while the file's constants are
// initialised, in the order they are written, so Start must stay ahead of Cases, which copies it.
std::string Rows(std::initializer_list<const char*> cells)
{
    std::string rows;
    // Run0 ends in a comma, so the cells can follow it directly.
    for (const char* row : cells)
        rows.append(Run0).append(row).append("\n");
    return rows;
}

// The first two steps of a run that reaches Berta at step 3.
const std::string Start = Rows({"1,1,0,0,7,0", "2,3,0,0,5,0"});

// clang-format off
const TCase Cases[] = {
    {"Whole", "--steps 3", Start + Rows({"3,5,1,0,2,1"}), std::nullopt, ""},
    {"WholeWithItsSummary", "--steps 3 --every 2", Rows({"2,3,0,0,5,0", "3,5,1,0,2,1"}),
     std::string(Run0) + "3,5,1,0,2,3,0,3,1,3,0\n", ""},
    // The point names the configuration's place in the experiment: one of another point
    // is another run, even with the same configuration.
    {"AnotherPoint", "--steps 3", "1,1,10,0,0,59,59,0,1,1,0,0,7,0\n", std::nullopt,
     "t.csv:1: step 1 of run 0 of persons 10, Anton at 0,0, Berta at 59,59 expected, found "
     "'1,1,10,0,0,59,59,0,1,1,0,0,7,0'"},
    {"AnotherRun", "--steps 3", "0,1,10,0,0,59,59,1,1,1,0,0,7,0\n", std::nullopt,
     "t.csv:1: step 1 of run 0 of persons 10, Anton at 0,0, Berta at 59,59 expected, found "
     "'0,1,10,0,0,59,59,1,1,1,0,0,7,0'"},
    {"AStepLeftOut", "--steps 3", Rows({"1,1,0,0,7,0", "3,5,1,0,2,1"}), std::nullopt,
     "t.csv:2: step 2 of run 0 of persons 10, Anton at 0,0, Berta at 59,59 expected, found "
     "'0,1,10,0,0,59,59,0,3,5,1,0,2,1'"},
    {"AStepOffTheCadence", "--steps 5 --every 2", Rows({"2,3,0,0,5,0", "5,5,1,0,2,1"}), std::nullopt,
     "t.csv:2: step 4 of run 0 of persons 10, Anton at 0,0, Berta at 59,59 expected, found "
     "'0,1,10,0,0,59,59,0,5,5,1,0,2,1'"},
    {"ALastStepOffTheCadenceBeforeTheEnd", "--steps 5 --every 2", Rows({"2,3,0,0,5,0", "3,5,1,0,2,1"}),
     std::nullopt,
     "t.csv:2: run 0 of persons 10, Anton at 0,0, Berta at 59,59 ends at step 3, before step 5, "
     "where no --stop-when condition holds"},
    {"CountsThatDoNotAddUp", "--steps 3", Start + Rows({"3,5,1,0,1,1"}), std::nullopt,
     "t.csv:3: the counts do not add up to the 8 ordinary persons or berta_reached is not 0 or 1: "
     "'0,1,10,0,0,59,59,0,3,5,1,0,1,1'"},
    {"AFlagOfTwo", "--steps 3", Start + Rows({"3,5,1,0,2,2"}), std::nullopt,
     "t.csv:3: the counts do not add up to the 8 ordinary persons or berta_reached is not 0 or 1: "
     "'0,1,10,0,0,59,59,0,3,5,1,0,2,2'"},
    {"DeniersBeforeBerta", "--steps 3", Start + Rows({"3,5,1,0,2,0"}), std::nullopt,
     "t.csv:3: deniers before the rumour reached Berta, which no run has: "
     "'0,1,10,0,0,59,59,0,3,5,1,0,2,0'"},
    {"PassiveAfterBerta", "--steps 3", Start + Rows({"3,5,0,1,2,1"}), std::nullopt,
     "t.csv:3: passive persons after the rumour reached Berta, which no run has: "
     "'0,1,10,0,0,59,59,0,3,5,0,1,2,1'"},
    {"BertaReachedFalls", "--steps 3", Rows({"1,1,0,0,7,0", "2,3,1,0,4,1", "3,5,0,0,3,0"}), std::nullopt,
     "t.csv:3: berta_reached falls from 1 to 0, which it never does within a run: "
     "'0,1,10,0,0,59,59,0,3,5,0,0,3,0'"},
    {"EndsEarly", "--steps 3", Start, std::nullopt,
     "t.csv: ends after line 2, before step 3 of run 0 of persons 10, Anton at 0,0, Berta at 59,59"},
    {"NoRows", "--steps 3", "", std::nullopt,
     "t.csv: ends after line 0, before step 1 of run 0 of persons 10, Anton at 0,0, Berta at 59,59"},
    {"EndsWhereNoConditionHolds", "--steps 3 --stop-when berta", Start, std::nullopt,
     "t.csv:2: run 0 of persons 10, Anton at 0,0, Berta at 59,59 ends at step 2, before step 3, "
     "where no --stop-when condition holds"},
    {"PlaysOnAfterAConditionHeld", "--steps 3 --stop-when carriers>=3", Start + Rows({"3,5,1,0,2,1"}),
     std::nullopt,
     "t.csv:3: run 0 of persons 10, Anton at 0,0, Berta at 59,59 plays on after step 2, where a "
     "--stop-when condition holds"},
    {"SummaryOfAnotherEnd", "--steps 3 --every 2", Rows({"2,3,0,0,5,0", "3,5,1,0,2,1"}),
     std::string(Run0) + "3,5,1,0,2,2,0,3,1,3,0\n",
     "s.csv:1: the summary's row of run 0 of persons 10, Anton at 0,0, Berta at 59,59 does not "
     "agree with its table's rows: '0,1,10,0,0,59,59,0,3,5,1,0,2,2,0,3,1,3,0'"},
    {"SummaryOfAHalfStepTheRowsDeny", "--steps 3 --every 2", Rows({"2,3,0,0,5,0", "3,5,1,0,2,1"}),
     std::string(Run0) + "3,5,1,0,2,3,0,2,1,3,0\n",
     "s.csv:1: the summary's row of run 0 of persons 10, Anton at 0,0, Berta at 59,59 does not "
     "agree with its table's rows: '0,1,10,0,0,59,59,0,3,5,1,0,2,3,0,2,1,3,0'"},
    {"SummaryNotOurs", "--steps 3 --every 2", Rows({"2,3,0,0,5,0", "3,5,1,0,2,1"}),
     std::string(Run0) + "3,5,1,0,2,3,2,3,1,3,0\n",
     "s.csv:1: the summary's row of run 0 of persons 10, Anton at 0,0, Berta at 59,59 expected, "
     "found '0,1,10,0,0,59,59,0,3,5,1,0,2,3,2,3,1,3,0'"},
    {"SummaryOfAnotherRun", "--steps 3 --every 2", Rows({"2,3,0,0,5,0", "3,5,1,0,2,1"}),
     "0,1,10,0,0,59,59,1,3,5,1,0,2,3,0,3,1,3,0\n",
     "s.csv:1: the summary's row of run 0 of persons 10, Anton at 0,0, Berta at 59,59 expected, "
     "found '0,1,10,0,0,59,59,1,3,5,1,0,2,3,0,3,1,3,0'"},
};
// clang-format on

class ReadRun : public testing::TestWithParam<TCase>
{
};

} // namespace

// Merge's reading of one run, fed from memory: what it takes, and each refusal with
// the place it names.
TEST_P(ReadRun, TakesOnlyARunOfTheModelAtTheStepsItsCadenceKeeps)
{
    // The parameter outlives the test body, so the texts the line sources are built on stay alive
    // while they are read.
    const TCase& c = GetParam();
    // The case's own options come after the shared ones. With --runs 2 the experiment also has a
    // run 1, yet a row of run 1 is refused where run 0 is due.
    const experiment::TExperiment e =
        experiment::ReadExperimentLine(std::string("--seed 1 --persons 10 --runs 2 ") +
                                       c.Experiment)
            .Experiment;
    // The name given here is the one a refusal begins with, as in "t.csv:2:".
    tables::TLineSource table(tables::TextBytes(c.Table), "t.csv");
    // Filled in place only when the case has a summary, so that its absence can be passed on as a
    // null pointer.
    std::optional<tables::TLineSource> summary;
    if (c.Summary)
        summary.emplace(tables::TextBytes(*c.Summary), "s.csv");
    experiment::TRunResult result;
    std::string refusal;
    // Only EMergeError counts as a refusal; another exception leaves the body and fails the test.
    try {
        tables::ReadRun(table, summary ? &*summary : nullptr, e, 0, result);
    } catch (const tables::EMergeError& error) {
        refusal = error.what();
    }
    // Compared for accepted cases too, where both sides are empty: an unexpected refusal then
    // shows its text in the failure.
    EXPECT_EQ(refusal, c.Refusal);
    // What a refused run leaves in the result is not looked at.
    if (!c.Refusal.empty())
        return;
    EXPECT_EQ(result.Rows, c.Table);
    // Holds for both accepted cases because their last row is "3,5,1,0,2,1". A new accepted case
    // has to end in the same counts, or this line must take them from the case.
    EXPECT_EQ(result.Steps.back(), (experiment::TStepCounts{{5, 1, 0, 2}, true}));
    // The summary row is the source of the outcome; a table alone must not produce one.
    ASSERT_EQ(result.Outcome.has_value(), c.Summary.has_value());
    if (result.Outcome) {
        // The first cell of the accepted summary row is 3, and the rows agree: berta_reached is 0
        // at step 2 and 1 at step 3.
        EXPECT_EQ(result.Outcome->BertaStep, 3u);
    }
}

// The table of cases is defined above this point, in the same file, so its entries are ready when
// ValuesIn copies them.
INSTANTIATE_TEST_SUITE_P(Rows, ReadRun, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TCase>& param) {
                             return param.param.Name;
                         });
