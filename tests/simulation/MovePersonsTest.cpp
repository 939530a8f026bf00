/*
 * Checks the random walk by itself: persons are placed by hand, a generator from ScriptedRandom.h
 * supplies the draws, and after MovePersons the tests read positions, draw records and fields that
 * must not change. The scripted generator both fixes a move and records the bound asked for, so
 * the number of choices at a place and the order of the persons can be read off it. The last test
 * turns to the real generator and judges a long walk by its statistics.
 */
#include "ScriptedRandom.h"
#include "simulation/Simulation.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

struct Position
{
    int X, Y;
    bool operator==(const Position&) const = default;
};

// Puts the given persons into a run of exactly that many, in table order.
std::unique_ptr<TSimulation> RunWith(const std::vector<Position>& positions)
{
    auto s = std::make_unique<TSimulation>();
    s->PersonCount = static_cast<int>(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        s->Persons[static_cast<int>(i) + 1] = {positions[i].X, positions[i].Y, StateUntouched};
    return s;
}

// The order of the targets is part of the rule: at (30, 30) the draws 0 to 4 mean X - 1, X + 1, Y
// - 1, Y + 1 and stay, while on an edge the step inward comes first and then + 1 before - 1 along
// the edge, so (0, 30) gives (1, 30), (0, 31), (0, 29) and stay.
struct WalkCase
{
    Position from;
    // Serves as the expected bound and as the loop limit over the targets, so it must equal the
    // length of the list below: 3 in a corner, 4 on an edge, 5 inside.
    std::uint32_t choices;
    std::vector<Position> to; // the result for r = 0, 1, ...
};

// Every row of the walk's rules, with every number the draw can give.
const WalkCase WalkCases[] = {
    {{0, 0}, 3, {{1, 0}, {0, 1}, {0, 0}}},
    {{0, 59}, 3, {{1, 59}, {0, 58}, {0, 59}}},
    {{0, 30}, 4, {{1, 30}, {0, 31}, {0, 29}, {0, 30}}},
    {{59, 0}, 3, {{58, 0}, {59, 1}, {59, 0}}},
    {{59, 59}, 3, {{58, 59}, {59, 58}, {59, 59}}},
    {{59, 1}, 4, {{58, 1}, {59, 2}, {59, 0}, {59, 1}}},
    {{30, 0}, 4, {{30, 1}, {31, 0}, {29, 0}, {30, 0}}},
    {{30, 59}, 4, {{30, 58}, {31, 59}, {29, 59}, {30, 59}}},
    {{1, 58}, 5, {{0, 58}, {2, 58}, {1, 57}, {1, 59}, {1, 58}}},
    {{30, 30}, 5, {{29, 30}, {31, 30}, {30, 29}, {30, 31}, {30, 30}}},
};

} // namespace

TEST(MovePersons, EachPositionOffersItsMovesInTheRulesOrder)
{
    for (const WalkCase& c : WalkCases) {
        for (std::uint32_t r = 0; r < c.choices; ++r) {
            SCOPED_TRACE("from (" + std::to_string(c.from.X) + ", " + std::to_string(c.from.Y) +
                         "), r = " + std::to_string(r));
            auto s = RunWith({c.from, {10, 10}});
            ScriptedRandom random({r, 0});
            MovePersons(*s, random);
            // The test must stop here on a mismatch, because Bounds[0] is read next.
            ASSERT_EQ(random.Bounds.size(), 2u);
            EXPECT_EQ(random.Bounds[0], c.choices);
            const TPerson& p = s->Persons[1];
            EXPECT_EQ((Position{p.X, p.Y}), c.to[r]);
        }
    }
}

TEST(MovePersons, ReseedsOnceThenDrawsOnceForEveryPersonInOrder)
{
    // Anton and Berta walk too; the bound tells whose turn it was.
    auto s = RunWith({{0, 0}, {30, 30}, {0, 30}, {59, 59}});
    ScriptedRandom random;
    MovePersons(*s, random);
    // Corner, inside, edge and corner ask for 3, 5, 4 and 3 choices, in table order.
    const std::vector<std::uint32_t> expected = {ScriptedRandom::ReseedMark, 3, 5, 4, 3};
    EXPECT_EQ(random.Log, expected);
}

TEST(MovePersons, ChangesNoStateCounterOrCell)
{
    auto s = RunWith({{5, 5}, {6, 6}, {7, 7}});
    s->Persons[1].State = StatePassive;
    s->Persons[2].State = StateDenier;
    s->Persons[3].State = StateCarrier;
    s->Field[5][5] = {'q', 42};
    s->StepCount = 12;
    // The draws are 0, 1 and 2, so the three persons do move, to (4, 5), (7, 6) and (7, 6), while
    // everything checked below stays.
    CountingRandom random;
    MovePersons(*s, random);
    EXPECT_EQ(s->Persons[1].State, StatePassive);
    EXPECT_EQ(s->Persons[2].State, StateDenier);
    EXPECT_EQ(s->Persons[3].State, StateCarrier);
    EXPECT_EQ(s->Field[5][5].State, 'q');
    EXPECT_EQ(s->Field[5][5].Tally, 42);
    EXPECT_EQ(s->StepCount, 12);
    EXPECT_FALSE(s->BertaReached);
}

// With every draw 0 an inside person walks up to X = 0, then bounces between 1 and 0.
TEST(MovePersons, AlwaysZeroWalksToTheEdgeAndBounces)
{
    auto s = RunWith({{3, 17}, {40, 40}});
    ScriptedRandom random;
    std::vector<int> xs;
    for (int step = 0; step < 7; ++step) {
        MovePersons(*s, random);
        xs.push_back(s->Persons[1].X);
        EXPECT_EQ(s->Persons[1].Y, 17);
    }
    EXPECT_EQ(xs, (std::vector<int>{2, 1, 0, 1, 0, 1, 0}));
}

TEST(MovePersons, WithoutARunOnlyReseeds)
{
    auto s = std::make_unique<TSimulation>();
    s->Persons[1] = {4, 4, 'n'};
    ScriptedRandom random;
    MovePersons(*s, random);
    EXPECT_EQ(random.Reseeds, 1);
    EXPECT_TRUE(random.Bounds.empty());
    EXPECT_EQ(s->Persons[1].X, 4);
}

TEST(MovePersons, EntriesAboveTheRunStayPut)
{
    auto s = RunWith({{1, 1}, {2, 2}});
    // A third draw would be 2, the move to (9, 8), so a walk that ran past PersonCount would show
    // here.
    s->Persons[3] = {9, 9, 'n'};
    CountingRandom random;
    MovePersons(*s, random);
    EXPECT_EQ(s->Persons[3].X, 9);
    EXPECT_EQ(s->Persons[3].Y, 9);
}

// A long walk of a full crowd with the real generator: nobody ever leaves the field,
// and inside the field each of the five choices comes up equally often.
TEST(MovePersons, LongWalkStaysOnTheFieldAndChoosesEvenly)
{
    auto s = std::make_unique<TSimulation>();
    FixedSeedRandom random(7);
    TStartValues values(MaxPersons, 0, 0, 59, 59);
    StartConfiguration(*s, values, random);

    std::map<std::pair<int, int>, long> moves; // (dx, dy) -> count, for inside persons
    for (int step = 0; step < 200; ++step) {
        // MovePersons changes the table in place, so the old positions are copied first; person k
        // sits at index k - 1 of the copy.
        std::vector<TPerson> before(s->Persons.First(MaxPersons).begin(),
                                    s->Persons.First(MaxPersons).end());
        MovePersons(*s, random);
        for (int k = 1; k <= MaxPersons; ++k) {
            const TPerson& p = s->Persons[k];
            ASSERT_TRUE(IsCoordinate(p.X) && IsCoordinate(p.Y)) << "person " << k;
            const TPerson& b = before[static_cast<std::size_t>(k - 1)];
            const int dx = p.X - b.X, dy = p.Y - b.Y;
            ASSERT_LE(std::abs(dx) + std::abs(dy), 1) << "person " << k << " jumped";
            // Persons on an edge or in a corner choose among fewer moves and would skew the even
            // split.
            if (b.X > 0 && b.X < 59 && b.Y > 0 && b.Y < 59)
                ++moves[{dx, dy}];
        }
    }
    // Four neighbours and staying: the jump check above leaves no sixth pair possible, so a
    // smaller number means a move that never came up.
    ASSERT_EQ(moves.size(), 5u);
    long total = 0;
    for (const auto& [move, count] : moves)
        total += count;
    const double expected = total / 5.0;
    double chi = 0;
    for (const auto& [move, count] : moves)
        chi += (count - expected) * (count - expected) / expected;
    // 4 degrees of freedom: the 99.9 % point is about 18.5.
    EXPECT_LT(chi, 18.5);
}
