/*
 * Checks how StartConfiguration sets up a run: the ordinary persons are scattered by draws, Berta
 * takes entry N - 1 and Anton entry N, and the flag and the step counter go back to their starting
 * values. The tests prepare a state, often with leftovers in it, start a run with chosen values
 * and a generator that fits the question, then read the table. Scripted answers show the order of
 * the draws, and a fixed seed gives a repeatable scatter for the range and evenness checks.
 */
#include "SameState.h"
#include "ScriptedRandom.h"
#include "runtime/Random.h"
#include "simulation/Simulation.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

// The state is large; tests keep it off the stack like the program does.
std::unique_ptr<TSimulation> FreshSimulation()
{
    return std::make_unique<TSimulation>();
}

} // namespace

TEST(StartConfiguration, DefaultInputsPlaceAntonAndBertaInOppositeCorners)
{
    auto s = FreshSimulation();
    // Leftovers of an earlier run; on a fresh state the checks for 0 and false could pass even if
    // the start reset nothing.
    s->StepCount = 77;
    s->BertaReached = true;
    FixedSeedRandom random;
    TStartValues defaults(1800, 0, 0, 59, 59);
    StartConfiguration(*s, defaults, random);

    EXPECT_EQ(s->PersonCount, 1800);
    EXPECT_EQ(s->StepCount, 0);
    EXPECT_FALSE(s->BertaReached);
    EXPECT_EQ(s->Persons[1800].X, 0);
    EXPECT_EQ(s->Persons[1800].Y, 0);
    EXPECT_EQ(s->Persons[1800].State, StateCarrier);
    EXPECT_EQ(s->Persons[1799].X, 59);
    EXPECT_EQ(s->Persons[1799].Y, 59);
    EXPECT_EQ(s->Persons[1799].State, StateDenier);
    for (int k = 1; k <= 1798; ++k) {
        const TPerson& p = s->Persons[k];
        ASSERT_TRUE(IsCoordinate(p.X) && IsCoordinate(p.Y)) << "person " << k;
        ASSERT_EQ(p.State, StateUntouched) << "person " << k;
    }
}

// Every value is checked before the first write, so a start refused for any one of
// them leaves the previous run exactly as it was and draws nothing.
TEST(StartConfiguration, AValueOutOfRangeIsRefusedBeforeAnythingIsWritten)
{
    // Person counts -3, 0 and 1 fall below the smallest run of two, and the next lies one above
    // the table size; the last four rows each break a single coordinate. Building these objects
    // must not throw, since the refusal is expected from StartConfiguration inside EXPECT_THROW.
    const TStartValues cases[] = {
        {-3, 1, 2, 3, 4},  {0, 1, 2, 3, 4},
        {1, 1, 2, 3, 4},   {MaxPersons + 1, 1, 2, 3, 4},
        {10, -1, 2, 3, 4}, {10, 1, FieldSize, 3, 4},
        {10, 1, 2, -1, 4}, {10, 1, 2, 3, 1000},
    };
    auto s = FreshSimulation();
    FixedSeedRandom seeded;
    StartConfiguration(*s, TStartValues(50, 7, 7, 8, 8), seeded);
    s->StepCount = 9;
    s->BertaReached = true;
    s->Field[3][4] = {StateCarrier, 2};
    // One snapshot serves all rows: the state is not rebuilt between them, so a write by one
    // refused start would also show in the rows after it.
    const auto before = std::make_unique<TSimulation>(*s);
    for (const TStartValues& c : cases) {
        SCOPED_TRACE(testing::Message() << c.PersonCount << " " << c.AntonX << "," << c.AntonY
                                        << " " << c.BertaX << "," << c.BertaY);
        ScriptedRandom random;
        EXPECT_THROW(StartConfiguration(*s, c, random), std::out_of_range);
        EXPECT_EQ(random.Reseeds, 0);
        ExpectSameState(*s, *before);
    }
}

TEST(StartConfiguration, TwoPersonsAreAntonAndBertaAloneAndNothingIsDrawn)
{
    auto s = FreshSimulation();
    // With N = 2 Berta takes entry 1 and overwrites this one, while entry 3 lies above the run and
    // must keep its 'y'.
    s->Persons[1] = {3, 3, 'x'};
    s->Persons[3] = {4, 4, 'y'};
    TStartValues values(2, 10, 11, 12, 13);
    ScriptedRandom random;
    StartConfiguration(*s, values, random);

    EXPECT_EQ(random.Reseeds, 1);
    EXPECT_TRUE(random.Bounds.empty());
    EXPECT_EQ(s->Persons[2].X, 10);
    EXPECT_EQ(s->Persons[2].State, StateCarrier);
    EXPECT_EQ(s->Persons[1].X, 12);
    EXPECT_EQ(s->Persons[1].Y, 13);
    EXPECT_EQ(s->Persons[1].State, StateDenier);
    EXPECT_EQ(s->Persons[3].State, 'y') << "entries above N are not part of the run";
}

TEST(StartConfiguration, FullTableUsesTheLastTwoEntriesForAntonAndBerta)
{
    auto s = FreshSimulation();
    TStartValues values(MaxPersons, 1, 2, 3, 4);
    ScriptedRandom random;
    StartConfiguration(*s, values, random);
    EXPECT_EQ(s->Persons[5000].State, StateCarrier);
    EXPECT_EQ(s->Persons[5000].X, 1);
    EXPECT_EQ(s->Persons[4999].State, StateDenier);
    EXPECT_EQ(s->Persons[4999].X, 3);
    EXPECT_EQ(s->Persons[4998].State, StateUntouched);
    // 4998 ordinary persons at two draws each, one for X and one for Y; Anton and Berta cost none.
    EXPECT_EQ(random.Bounds.size(), 2u * 4998u);
}

// The scatter re-seeds first, then draws X before Y for each person in rising order,
// each draw over the 60 coordinates.
TEST(StartConfiguration, ScatterDrawsXThenYForEachPersonInOrder)
{
    auto s = FreshSimulation();
    TStartValues values(6, 0, 0, 59, 59);
    // Six persons less Anton and Berta leave four to scatter, which use up the eight answers:
    // person 3 gets the fifth and sixth, X = 5 and Y = 6.
    ScriptedRandom random({1, 2, 3, 4, 5, 6, 7, 8});
    StartConfiguration(*s, values, random);

    const std::vector<std::uint32_t> expectedLog = {
        ScriptedRandom::ReseedMark, 60, 60, 60, 60, 60, 60, 60, 60};
    EXPECT_EQ(random.Log, expectedLog);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(s->Persons[k].X, 2 * k - 1);
        EXPECT_EQ(s->Persons[k].Y, 2 * k);
        EXPECT_EQ(s->Persons[k].State, StateUntouched);
    }
}

TEST(StartConfiguration, SmallerSecondRunLeavesTheEntriesAboveItAlone)
{
    auto s = FreshSimulation();
    FixedSeedRandom random;
    TStartValues first(1800, 0, 0, 59, 59);
    StartConfiguration(*s, first, random);
    s->Persons[1800].State = 'x'; // mark the old Anton and another old entry
    s->Persons[500].State = 'y';
    // The first scatter put this person at a place the test does not know beforehand, so it is
    // kept for comparison.
    const TPerson old500 = s->Persons[500];

    TStartValues second(100, 5, 6, 7, 8);
    StartConfiguration(*s, second, random);
    EXPECT_EQ(s->Persons[100].State, StateCarrier);
    EXPECT_EQ(s->Persons[100].X, 5);
    EXPECT_EQ(s->Persons[99].State, StateDenier);
    EXPECT_EQ(s->Persons[99].Y, 8);
    EXPECT_EQ(s->Persons[1800].State, 'x');
    EXPECT_EQ(s->Persons[500].X, old500.X);
    EXPECT_EQ(s->Persons[500].State, 'y');
}

TEST(StartConfiguration, AntonAndBertaMayShareACell)
{
    auto s = FreshSimulation();
    TStartValues values(3, 30, 30, 30, 30);
    ScriptedRandom random({0, 0});
    StartConfiguration(*s, values, random);
    EXPECT_EQ(s->Persons[3].X, s->Persons[2].X);
    EXPECT_EQ(s->Persons[3].Y, s->Persons[2].Y);
}

// With a fixed seed the figures below are always the same, so the bound never flakes;
// it is wide enough for any sound generator and catches a skewed or stuck one.
TEST(StartConfiguration, ScatterSpreadsPersonsEvenlyOverTheCoordinates)
{
    auto s = FreshSimulation();
    FixedSeedRandom random(2024);
    std::array<int, FieldSize> xs{}, ys{};
    constexpr int runs = 20;
    // The generator lives outside the loop and its Randomize does nothing, so each run carries on
    // the sequence and gives a new scatter instead of the same one twenty times.
    for (int run = 0; run < runs; ++run) {
        TStartValues values(MaxPersons, 0, 0, 59, 59);
        StartConfiguration(*s, values, random);
        // Anton and Berta stand at fixed places and would pile up 20 extra counts at 0 and at 59.
        for (int k = 1; k <= MaxPersons - 2; ++k) {
            ++xs[static_cast<std::size_t>(s->Persons[k].X)];
            ++ys[static_cast<std::size_t>(s->Persons[k].Y)];
        }
    }
    // 20 * 4998 / 60 = 1666 persons per coordinate value.
    const double expected = runs * (MaxPersons - 2) / double(FieldSize);
    double chiX = 0, chiY = 0;
    for (int v = 0; v < FieldSize; ++v) {
        const double dx = xs[static_cast<std::size_t>(v)] - expected;
        const double dy = ys[static_cast<std::size_t>(v)] - expected;
        chiX += dx * dx / expected;
        chiY += dy * dy / expected;
    }
    // 59 degrees of freedom: the 99.9 % point is about 98.
    EXPECT_LT(chiX, 98.0);
    EXPECT_LT(chiY, 98.0);
}
