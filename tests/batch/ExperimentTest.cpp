/*
 * Runs whole experiments through ExecuteRun and checks the per-step counts it leaves in a vector,
 * then checks CountOrdinary alone on a simulation filled by hand. The ExecuteRun tests share a
 * table of configurations and a fixture that holds one simulation and one result vector, both used
 * again for run after run within a test. Some tests check rules that hold for every configuration;
 * others compare the complete count sequences of two runs.
 */
#include "batch/Experiment.h"

#include "simulation/Simulation.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using namespace zirpax::batch;

namespace {

struct TConfiguration
{
    const char* Name;
    TExperiment Experiment;
};

TExperiment Make(int persons, int ax, int ay, int bx, int by, int steps, std::uint64_t seed)
{
    TExperiment e;
    e.Persons = persons;
    e.AntonX = ax;
    e.AntonY = ay;
    e.BertaX = bx;
    e.BertaY = by;
    e.Steps = steps;
    e.Seed = seed;
    return e;
}

// Tests pick rows by position: 0 is the default run and 3 the full table, so a new row belongs at
// the end.
const std::vector<TConfiguration> Configurations = {
    {"defaults", Make(1800, 0, 0, 59, 59, 400, 1)},
    {"only Anton and Berta", Make(2, 0, 0, 59, 59, 50, 2)},
    {"one ordinary person", Make(3, 10, 10, 11, 10, 300, 3)},
    {"full table", Make(MaxPersons, 30, 30, 0, 0, 100, 4)},
    {"Anton and Berta on one cell", Make(500, 20, 20, 20, 20, 200, 5)},
};

// GoogleTest builds a new fixture for each test, so state carries over between the runs of one
// test but not from one test to the next.
class ExecuteRunTest : public testing::Test
{
protected:
    std::unique_ptr<TSimulation> Simulation = std::make_unique<TSimulation>();
    std::vector<TStepCounts> Steps;
};

} // namespace

TEST_F(ExecuteRunTest, EveryStepCountsEachOrdinaryPersonOnce)
{
    for (const TConfiguration& c : Configurations) {
        ExecuteRun(*Simulation, c.Experiment, 0, Steps);
        // Steps still holds the previous configuration's rows: after 400 steps, the second run
        // must leave exactly 50, not 450.
        ASSERT_EQ(Steps.size(), static_cast<std::size_t>(c.Experiment.Steps)) << c.Name;
        for (std::size_t i = 0; i < Steps.size(); ++i) {
            const TStepCounts& s = Steps[i];
            // Anton and Berta are left out, so 1800 persons must sum to 1798 at each step, and 2
            // persons to 0.
            ASSERT_EQ(s.Carriers + s.Deniers + s.Passive + s.Untouched,
                      static_cast<std::uint32_t>(c.Experiment.Persons - 2))
                << c.Name << ", step " << i + 1;
        }
        EXPECT_EQ(Simulation->StepCount, c.Experiment.Steps) << c.Name;
    }
}

// What the rules imply for every run: no ordinary denier before the rumour reached
// Berta, no passive person once it has, and the flag never goes back.
TEST_F(ExecuteRunTest, CountsFollowTheRulesOfTheModel)
{
    for (const TConfiguration& c : Configurations) {
        ExecuteRun(*Simulation, c.Experiment, 1, Steps);
        bool reached = false;
        for (std::size_t i = 0; i < Steps.size(); ++i) {
            const TStepCounts& s = Steps[i];
            // Compared with the step before, so this must come before `reached` is updated.
            ASSERT_TRUE(s.BertaReached || !reached) << c.Name << ", step " << i + 1;
            reached = s.BertaReached;
            if (reached)
                ASSERT_EQ(s.Passive, 0u) << c.Name << ", step " << i + 1;
            else
                ASSERT_EQ(s.Deniers, 0u) << c.Name << ", step " << i + 1;
        }
    }
}

TEST_F(ExecuteRunTest, DefaultRunSpreadsTheRumourAndReachesBerta)
{
    ExecuteRun(*Simulation, Configurations[0].Experiment, 0, Steps);
    EXPECT_TRUE(Steps.back().BertaReached);
    EXPECT_GT(Steps.back().Carriers, 1000u);
    EXPECT_FALSE(Steps.front().BertaReached); // 59 cells apart: no one walks that in a step
}

// A worker reuses one simulation for many runs: what an earlier run left in it, even a
// larger one, must not leak into the next.
TEST_F(ExecuteRunTest, RunDoesNotDependOnWhatTheSimulationHeldBefore)
{
    const TExperiment e = Make(300, 5, 5, 50, 40, 150, 77);
    auto fresh = std::make_unique<TSimulation>();
    std::vector<TStepCounts> expected;
    ExecuteRun(*fresh, e, 4, expected);

    // Fills all MaxPersons entries, far more than the 300 of the next run, and leaves rows in
    // Steps too.
    ExecuteRun(*Simulation, Configurations[3].Experiment, 9, Steps);
    ExecuteRun(*Simulation, e, 4, Steps);
    EXPECT_EQ(Steps, expected);
}

TEST_F(ExecuteRunTest, SeedAndRunNumberBothChooseTheRun)
{
    // All runs here have 200 steps, so a difference comes from the counts and not from the length.
    const TExperiment e = Make(1800, 0, 0, 59, 59, 200, 10);
    std::vector<TStepCounts> reference;
    ExecuteRun(*Simulation, e, 0, reference);

    ExecuteRun(*Simulation, e, 0, Steps);
    EXPECT_EQ(Steps, reference);

    ExecuteRun(*Simulation, e, 1, Steps);
    EXPECT_NE(Steps, reference);

    TExperiment otherSeed = e;
    otherSeed.Seed = 11;
    ExecuteRun(*Simulation, otherSeed, 0, Steps);
    EXPECT_NE(Steps, reference);
}

TEST(CountOrdinary, CountsPersonsOneToNMinusTwoOnly)
{
    auto s = std::make_unique<TSimulation>();
    s->PersonCount = 6;
    const char states[] = {
        StateCarrier, StateDenier, StatePassive, StateUntouched, StateCarrier /* Berta's slot */,
        StateCarrier /* Anton's */};
    for (int k = 1; k <= 6; ++k)
        s->Persons[k].State = states[k - 1];
    // With N = 6 only slots 1 to 4 are ordinary, one in each state; counting slot 5, 6 or 7 as
    // well would raise Carriers above 1.
    s->Persons[7].State = StateCarrier; // beyond N: not part of the run
    s->BertaReached = true;
    const TStepCounts c = CountOrdinary(*s);
    EXPECT_EQ(c.Carriers, 1u);
    EXPECT_EQ(c.Deniers, 1u);
    EXPECT_EQ(c.Passive, 1u);
    EXPECT_EQ(c.Untouched, 1u);
    EXPECT_TRUE(c.BertaReached);
}
