/*
 * Checks the text conditions that can end a run early: how they are read and written back, how bad
 * ones are refused, and at which step they hold. FirstHeld ties the parts together: it reads texts
 * into conditions, feeds the counts of a run to one TStopTest in step order and gives the first
 * step that holds. The test on whole runs uses it on an unstopped run to predict where the stopped
 * one must end. A last test, independent of the conditions, checks which steps a cadence keeps.
 */
#include "experiment/StopCondition.h"

#include "experiment/ExperimentText.h"
#include "experiment/Run.h"
#include "experiment/Statistics.h"
#include "simulation/Simulation.h"
#include "tests/support/TestName.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using namespace zirpax::experiment;

namespace {

using K = TStopCondition::TKind;
using O = TStopCondition::TOperand;

// One spelling and the condition it stands for. The test goes both ways, so Text must be exactly
// what StopConditionText writes. A default-made condition is the one for "berta".
struct TReadCase
{
    const char* Text;
    TStopCondition Condition;
};

class ReadCondition : public testing::TestWithParam<TReadCase>
{
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TReadCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const TReadCase& c, std::ostream* out)
{
    *out << "'" << c.Text << "'";
}

class StopConditionRefused : public testing::TestWithParam<const char*>
{
};

// The arguments come in the order carriers, deniers, passive, untouched. In the series below they
// add up to the number of ordinary persons, as in 1 + 0 + 0 + 9 = 10.
TStepCounts Counts(std::uint32_t c, std::uint32_t d, std::uint32_t p, std::uint32_t u,
                   bool berta = false)
{
    TStepCounts counts;
    counts.Carriers = c;
    counts.Deniers = d;
    counts.Passive = p;
    counts.Untouched = u;
    counts.BertaReached = berta;
    return counts;
}

// The step (from 1) after which the conditions first hold over `steps`, or 0.
std::size_t FirstHeld(const std::vector<std::string>& conditions, std::uint32_t ordinary,
                      const std::vector<TStepCounts>& steps)
{
    std::vector<TStopCondition> read;
    for (const std::string& text : conditions)
        read.push_back(ReadStopCondition(text));
    // One object sees the whole series, in order, because "unchanged:K" depends on the steps
    // before the current one. A new object for each step could not tell that anything stayed the
    // same.
    TStopTest test(read, ordinary);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (test.Holds(steps[i]))
            return i + 1;
    // Steps count from 1, so 0 cannot be mistaken for one, and a caller can test the result as a
    // truth value.
    return 0;
}

} // namespace

TEST_P(ReadCondition, ReadsAndWritesBackTheSameText)
{
    const TReadCase& c = GetParam();
    EXPECT_EQ(ReadStopCondition(c.Text), c.Condition);
    EXPECT_EQ(StopConditionText(c.Condition), c.Text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Conditions, ReadCondition, testing::Values(
    TReadCase{"berta", {}},
    TReadCase{"unchanged:50", {K::Unchanged, TCount::Carriers, TComparison::Equal, O::Number, 50, TCount::Carriers}},
    TReadCase{"untouched==0", {K::Compare, TCount::Untouched, TComparison::Equal, O::Number, 0, TCount::Carriers}},
    TReadCase{"passive!=7", {K::Compare, TCount::Passive, TComparison::NotEqual, O::Number, 7, TCount::Carriers}},
    TReadCase{"carriers<3", {K::Compare, TCount::Carriers, TComparison::Less, O::Number, 3, TCount::Carriers}},
    TReadCase{"carriers<=3", {K::Compare, TCount::Carriers, TComparison::LessOrEqual, O::Number, 3, TCount::Carriers}},
    TReadCase{"deniers>5000", {K::Compare, TCount::Deniers, TComparison::Greater, O::Number, 5000, TCount::Carriers}},
    TReadCase{"carriers>=90%", {K::Compare, TCount::Carriers, TComparison::GreaterOrEqual, O::Percent, 90, TCount::Carriers}},
    TReadCase{"deniers>carriers", {K::Compare, TCount::Deniers, TComparison::Greater, O::Count, 0, TCount::Carriers}},
    TReadCase{"untouched<=passive", {K::Compare, TCount::Untouched, TComparison::LessOrEqual, O::Count, 0, TCount::Passive}}),
    [](const testing::TestParamInfo<TReadCase>& p) { return TestNameOf(p.param.Text); });
// clang-format on

TEST_P(StopConditionRefused, SaysWhatIsAllowed)
{
    const std::string text = GetParam();
    try {
        ReadStopCondition(text);
        // Reached only if the text was accepted. An exception of another type is not caught below,
        // so GoogleTest reports that as a failure too.
        FAIL() << text << " was read";
    } catch (const EValueFault& e) {
        EXPECT_EQ(e.what(),
                  "'" + text + "' is not a condition: " + std::string(StopConditionGrammar));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, StopConditionRefused, testing::Values(
    "", "Berta", "berta ", "bertas", "unchanged:", "unchanged:-1",
    "carriers", "carriers=5", "carriers=>5", "carriers>", "carriers>x", "carriers >5", "carriers>-1",
    "carriers>%", "carriers>5%%", "carriers>carrier",
    "carriers>deniers%", "carriers>90.5%", "persons>5", "deniers>>carriers"),
    [](const testing::TestParamInfo<const char*>& p) { return TestNameOf(p.param); });
// clang-format on

// A number of the right form but beyond its range names the range, not the grammar.
struct TOutOfRange
{
    // Becomes the test's name unchanged, so it must be unique in the table and hold only letters
    // and digits or underscores.
    const char* Name;
    const char* Text;
    // Only the part after the common beginning "'text' is not a condition: ", which the test puts
    // in front.
    const char* Message;
};

void PrintTo(const TOutOfRange& c, std::ostream* out)
{
    *out << c.Text;
}

class StopConditionOutOfRange : public testing::TestWithParam<TOutOfRange>
{
};

TEST_P(StopConditionOutOfRange, NamesTheRange)
{
    try {
        ReadStopCondition(GetParam().Text);
        FAIL() << GetParam().Text << " was read";
    } catch (const EValueFault& e) {
        // The 20 digits of the "deniers" case do not fit in 64 bits, yet the message must still be
        // the one about the range: an overflow while reading must not pass for a mistake in form.
        EXPECT_EQ(e.what(), "'" + std::string(GetParam().Text) +
                                "' is not a condition: " + GetParam().Message);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, StopConditionOutOfRange, testing::Values(
    TOutOfRange{"MorePersonsThanARunHas", "carriers>=5001", "a count must be in 0..5000"},
    TOutOfRange{"ACountBeyondEveryNumber", "deniers<99999999999999999999", "a count must be in 0..5000"},
    TOutOfRange{"MoreThanAllOfThem", "carriers>=101%", "a share N% must have N in 0..100"},
    TOutOfRange{"MoreStepsThanARunHas", "unchanged:65536", "unchanged:K must have K in 1..65535"},
    TOutOfRange{"NoSteps", "unchanged:0", "unchanged:K must have K in 1..65535"}),
    [](const testing::TestParamInfo<TOutOfRange>& c) { return std::string(c.param.Name); });
// clang-format on

TEST(StopTest, EachKindHoldsOnTheCountsOfTheStep)
{
    // 10 ordinary persons; the rumour reaches Berta at step 3, the counts stay the same
    // from step 4 on.
    const std::vector<TStepCounts> steps{
        Counts(1, 0, 0, 9),       Counts(5, 0, 0, 5),       Counts(8, 1, 0, 1, true),
        Counts(6, 4, 0, 0, true), Counts(6, 4, 0, 0, true), Counts(6, 4, 0, 0, true),
        Counts(6, 4, 0, 0, true),
    };
    struct TCase
    {
        // One condition that holds is enough: "unchanged:3" alone holds at step 7, but together
        // with "berta" the answer is 3.
        std::vector<std::string> Conditions;
        // Counted from 1, with 0 for never. "unchanged:K" needs K repeats, so K + 1 equal steps:
        // steps 4 to 7 satisfy K = 3, while K = 4 would need a step 8. For shares, step 2 has 5 of
        // 10 carriers, which meets ">=50%" but not ">50%".
        std::size_t Step;
    };
    // clang-format off
    const std::vector<TCase> cases{
        {{"berta"}, 3},
        {{"untouched==0"}, 4},
        {{"carriers>=50%"}, 2},
        {{"carriers>50%"}, 3},
        {{"carriers>=81%"}, 0},
        {{"carriers>=80%"}, 3},
        {{"deniers>carriers"}, 0},
        {{"deniers>=passive"}, 1},
        {{"deniers!=0"}, 3},
        {{"carriers<2"}, 1},
        {{"unchanged:1"}, 5},
        {{"unchanged:3"}, 7},
        {{"unchanged:4"}, 0},
        {{"unchanged:3", "berta"}, 3},
        {{"carriers>=80%", "untouched==0", "deniers>3"}, 3},
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(FirstHeld(c.Conditions, 10, steps), c.Step) << c.Conditions.front();
}

TEST(StopTest, AShareIsExactInWholeNumbers)
{
    // 90% of 299 is 269.1: 269 carriers are below it, 270 are not.
    EXPECT_EQ(FirstHeld({"carriers>=90%"}, 299, {Counts(269, 0, 0, 30)}), 0u);
    // In whole numbers, 270 * 100 = 27000 reaches 90 * 299 = 26910, while 269 * 100 = 26900 does
    // not. Rounding the share down to 269 would let the case above hold by mistake.
    EXPECT_EQ(FirstHeld({"carriers>=90%"}, 299, {Counts(270, 0, 0, 29)}), 1u);
    // With no ordinary persons the share is 0 of 0, and 0 >= 0 holds. Dividing by the person count
    // would break here.
    EXPECT_EQ(FirstHeld({"carriers>=0%"}, 0, {Counts(0, 0, 0, 0)}), 1u);
}

// A stopped run plays the same draws as the unstopped one up to where it stopped, and
// stops at the first step its conditions hold.
TEST(StopTest, AStoppedRunIsTheFullRunUpToTheStep)
{
    const auto s = std::make_unique<TSimulation>();
    for (const char* text : {"berta", "carriers>=50%", "untouched==0", "deniers>carriers",
                             "unchanged:3", "passive>0", "untouched<1700"}) {
        for (std::uint64_t run : {0u, 1u, 2u}) {
            // Made anew for each run, so the full run is played without conditions. StopWhen is
            // set only after that; seed 11 and the run number stay the same for both.
            TConfiguration c{{1800, 0, 0, 59, 59}, 1500};
            std::vector<TStepCounts> full;
            std::vector<TStepCounts> stopped;
            ASSERT_TRUE(PlayRun(*s, c, 11, run, full));
            const std::vector<TStopCondition> conditions{ReadStopCondition(text)};
            c.StopWhen = conditions;
            ASSERT_TRUE(PlayRun(*s, c, 11, run, stopped));
            // 1798 is the 1800 persons without Anton and Berta. Shares are taken of this number,
            // so "carriers>=50%" needs 899 carriers.
            const std::size_t expected = FirstHeld({text}, 1798, full);
            // If the condition never held in the full run, the stopped run must play all its steps
            // as well.
            EXPECT_EQ(stopped.size(), expected ? expected : full.size()) << text << " " << run;
            // This form of std::equal reads as many steps of the full run as the stopped one has,
            // so it compares just the common beginning.
            EXPECT_TRUE(std::equal(stopped.begin(), stopped.end(), full.begin()))
                << text << " " << run;
            // The length alone cannot tell a run that met its condition on the last step from one
            // that simply ran out. The first must count as stopped.
            EXPECT_EQ(OutcomeOf(stopped, c.StopWhen).Stopped, expected != 0) << text;
        }
    }
}

TEST(Cadence, KeepsEveryKthStepAndTheLastPlayed)
{
    struct TCase
    {
        // The interval, then a flag that leaves only the last step: with it set, an interval of 1
        // over 9 steps keeps just 9.
        TCadence Cadence;
        int Last;
        // With an interval of 3 and 10 steps, 3, 6 and 9 are multiples and 10 is added as the
        // last. With 5 and 10 the last step is also a multiple and must appear once.
        std::vector<int> Kept;
    };
    // clang-format off
    const std::vector<TCase> cases{
        {{1, false}, 4, {1, 2, 3, 4}},
        {{3, false}, 10, {3, 6, 9, 10}},
        {{5, false}, 10, {5, 10}},
        {{20, false}, 7, {7}},
        {{1, true}, 9, {9}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        std::vector<int> kept;
        for (int step = 1; step <= c.Last; ++step)
            if (c.Cadence.Keeps(step, c.Last))
                kept.push_back(step);
        EXPECT_EQ(kept, c.Kept) << c.Cadence.Every << " " << c.Last;
    }
}
