#include "experiment/Run.h"

#include "simulation/Simulation.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using namespace zirpax::experiment;

namespace {

// A configuration and the experiment's seed: what one run needs.
struct TPlayed
{
    TConfiguration Configuration;
    std::uint64_t Seed;
};

struct TNamed
{
    const char* Name;
    TPlayed Experiment;
};

TPlayed Make(int persons, int ax, int ay, int bx, int by, int steps, std::uint64_t seed)
{
    return {{{persons, ax, ay, bx, by}, steps}, seed};
}

bool Play(TSimulation& s, const TPlayed& p, std::uint64_t run, std::vector<TStepCounts>& steps)
{
    return PlayRun(s, p.Configuration, p.Seed, run, steps);
}

const std::vector<TNamed> Configurations = {
    {"defaults", Make(1800, 0, 0, 59, 59, 400, 1)},
    {"only Anton and Berta", Make(2, 0, 0, 59, 59, 50, 2)},
    {"one ordinary person", Make(3, 10, 10, 11, 10, 300, 3)},
    {"full table", Make(MaxPersons, 30, 30, 0, 0, 100, 4)},
    {"Anton and Berta on one cell", Make(500, 20, 20, 20, 20, 200, 5)},
};

class PlayRunTest : public testing::Test
{
protected:
    std::unique_ptr<TSimulation> Simulation = std::make_unique<TSimulation>();
    std::vector<TStepCounts> Steps;
};

} // namespace

TEST_F(PlayRunTest, EveryStepCountsEachOrdinaryPersonOnce)
{
    for (const TNamed& c : Configurations) {
        Play(*Simulation, c.Experiment, 0, Steps);
        ASSERT_EQ(Steps.size(), static_cast<std::size_t>(c.Experiment.Configuration.Steps))
            << c.Name;
        for (std::size_t i = 0; i < Steps.size(); ++i) {
            const TStepCounts& s = Steps[i];
            ASSERT_EQ(s.Carriers + s.Deniers + s.Passive + s.Untouched,
                      static_cast<std::uint32_t>(c.Experiment.Configuration.Start.PersonCount - 2))
                << c.Name << ", step " << i + 1;
        }
        EXPECT_EQ(Simulation->StepCount, c.Experiment.Configuration.Steps) << c.Name;
    }
}

// What the rules imply for every run: no ordinary denier before the rumour reached
// Berta, no passive person once it has, and the flag never goes back.
TEST_F(PlayRunTest, CountsFollowTheRulesOfTheModel)
{
    for (const TNamed& c : Configurations) {
        Play(*Simulation, c.Experiment, 1, Steps);
        bool reached = false;
        for (std::size_t i = 0; i < Steps.size(); ++i) {
            const TStepCounts& s = Steps[i];
            ASSERT_TRUE(s.BertaReached || !reached) << c.Name << ", step " << i + 1;
            reached = s.BertaReached;
            if (reached)
                ASSERT_EQ(s.Passive, 0u) << c.Name << ", step " << i + 1;
            else
                ASSERT_EQ(s.Deniers, 0u) << c.Name << ", step " << i + 1;
        }
    }
}

TEST_F(PlayRunTest, DefaultRunSpreadsTheRumourAndReachesBerta)
{
    Play(*Simulation, Configurations[0].Experiment, 0, Steps);
    EXPECT_TRUE(Steps.back().BertaReached);
    EXPECT_GT(Steps.back().Carriers, 1000u);
    EXPECT_FALSE(Steps.front().BertaReached); // 59 cells apart: no one walks that in a step
}

// A worker reuses one simulation for many runs: what an earlier run left in it, even a
// larger one, must not leak into the next.
TEST_F(PlayRunTest, RunDoesNotDependOnWhatTheSimulationHeldBefore)
{
    const TPlayed e = Make(300, 5, 5, 50, 40, 150, 77);
    auto fresh = std::make_unique<TSimulation>();
    std::vector<TStepCounts> expected;
    Play(*fresh, e, 4, expected);

    Play(*Simulation, Configurations[3].Experiment, 9, Steps);
    Play(*Simulation, e, 4, Steps);
    EXPECT_EQ(Steps, expected);
}

TEST_F(PlayRunTest, SeedAndRunNumberBothChooseTheRun)
{
    const TPlayed e = Make(1800, 0, 0, 59, 59, 200, 10);
    std::vector<TStepCounts> reference;
    Play(*Simulation, e, 0, reference);

    Play(*Simulation, e, 0, Steps);
    EXPECT_EQ(Steps, reference);

    Play(*Simulation, e, 1, Steps);
    EXPECT_NE(Steps, reference);

    TPlayed otherSeed = e;
    otherSeed.Seed = 11;
    Play(*Simulation, otherSeed, 0, Steps);
    EXPECT_NE(Steps, reference);
}
