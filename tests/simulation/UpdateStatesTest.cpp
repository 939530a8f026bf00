/*
 * Runs UpdateStates on persons placed by hand, so that a cell's tally, carriers minus deniers with
 * Anton and Berta included, can be worked out on paper. A positive tally makes the cell a carrier
 * cell, a negative one a denier cell or, before Berta was reached, a passive one; zero means
 * untouched, except on Berta's cell, where it means denial. Ordinary persons take over the state
 * of their cell, while Anton and Berta keep their own. RunWith builds the table over a field full
 * of leftovers, and the last test joins the update with the real walk.
 */
#include "ScriptedRandom.h"
#include "simulation/Simulation.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

// The state given here counts for ordinary persons; RunWith makes Berta a denier and Anton a
// carrier whatever their entries say.
struct Placed
{
    int X, Y;
    char State;
};

// A run made of the given ordinary persons followed by Berta and Anton, as the table
// orders them.
std::unique_ptr<TSimulation> RunWith(const std::vector<Placed>& ordinary, Placed berta,
                                     Placed anton, bool bertaReached)
{
    auto s = std::make_unique<TSimulation>();
    // Leftovers from an earlier step must not survive the update.
    for (auto& column : s->Field)
        for (TCell& cell : column)
            cell = {'?', 99};
    const int n = static_cast<int>(ordinary.size()) + 2;
    s->PersonCount = n;
    s->BertaReached = bertaReached;
    for (int k = 1; k <= n - 2; ++k) {
        const Placed& p = ordinary[static_cast<std::size_t>(k - 1)];
        s->Persons[k] = {p.X, p.Y, p.State};
    }
    s->Persons[n - 1] = {berta.X, berta.Y, StateDenier};
    s->Persons[n] = {anton.X, anton.Y, StateCarrier};
    return s;
}

constexpr Placed BertaAt{40, 40, StateDenier};
// Far from the cells under test, so his + 1 enters no tally but that of (0, 0).
constexpr Placed AntonAway{0, 0, StateCarrier};

struct Case
{
    const char* name;
    std::vector<Placed> ordinary;
    Placed anton;
    bool reachedBefore;
    // Includes Berta's own - 1: with two carriers it is 2 - 1 = 1, with two carriers and a denier
    // 2 - 1 - 1 = 0.
    int bertaTally;
    char bertaCell;
    // In the rows that begin with false it turns true where the tally is 0 or more, which takes a
    // carrier on her cell.
    bool reachedAfter;
    std::string statesAfter; // the ordinary persons' states, in table order
};

const Case Cases[] = {
    {"Berta alone before the rumour reached her", {}, AntonAway, false, -1, 'b', false, ""},
    {"Berta with one carrier", {{40, 40, 'g'}}, AntonAway, false, 0, 'd', true, "d"},
    {"Berta with two carriers",
     {{40, 40, 'g'}, {40, 40, 'g'}},
     AntonAway,
     false,
     1,
     'g',
     true,
     "gg"},
    {"Anton and Berta alone together", {}, {40, 40, 'g'}, false, 0, 'd', true, ""},
    {"untouched persons with Berta become passive",
     {{40, 40, 'n'}, {40, 40, 'b'}},
     AntonAway,
     false,
     -1,
     'b',
     false,
     "bb"},
    {"persons with Berta become deniers once she was reached",
     {{40, 40, 'n'}},
     AntonAway,
     true,
     -1,
     'd',
     true,
     "d"},
    {"the flag stays set", {}, AntonAway, true, -1, 'd', true, ""},
    {"two carriers and a denier on Berta's cell",
     {{40, 40, 'g'}, {40, 40, 'g'}, {40, 40, 'd'}},
     AntonAway,
     true,
     0,
     'd',
     true,
     "ddd"},
};

} // namespace

TEST(UpdateStates, BertasCellFollowsItsTallyAndTheFlag)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        auto s = RunWith(c.ordinary, BertaAt, c.anton, c.reachedBefore);
        UpdateStates(*s);

        const TCell& cell = s->Field[40][40];
        EXPECT_EQ(cell.Tally, c.bertaTally);
        EXPECT_EQ(cell.State, c.bertaCell);
        EXPECT_EQ(s->BertaReached, c.reachedAfter);
        std::string states;
        for (int k = 1; k <= s->PersonCount - 2; ++k)
            states += s->Persons[k].State;
        EXPECT_EQ(states, c.statesAfter);
        // Both keep their roles against their cell: Berta stays a denier where two carriers turn
        // it to 'g', and Anton stays a carrier where he meets her alone and it turns to 'd'.
        EXPECT_EQ(Berta(*s).State, StateDenier);
        EXPECT_EQ(Anton(*s).State, StateCarrier);
    }
}

TEST(UpdateStates, CellsAwayFromBertaFollowTheirTally)
{
    struct AwayCase
    {
        const char* name;
        std::vector<Placed> persons; // all on cell (10, 20)
        bool reached;
        int tally;
        char cell;
    };
    // Balance wipes out both sides here: a zero tally makes carrier and denier alike untouched,
    // whereas on Berta's cell zero means denial.
    const AwayCase cases[] = {
        {"a carrier", {{10, 20, 'g'}}, false, 1, 'g'},
        {"a lone denier after Berta was reached", {{10, 20, 'd'}}, true, -1, 'd'},
        {"carriers and deniers in balance", {{10, 20, 'g'}, {10, 20, 'd'}}, true, 0, 'n'},
        {"two passive persons", {{10, 20, 'b'}, {10, 20, 'b'}}, false, 0, 'n'},
        {"more deniers than carriers",
         {{10, 20, 'd'}, {10, 20, 'd'}, {10, 20, 'g'}},
         true,
         -1,
         'd'},
    };
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = RunWith(c.persons, BertaAt, AntonAway, c.reached);
        UpdateStates(*s);
        EXPECT_EQ(s->Field[10][20].Tally, c.tally);
        EXPECT_EQ(s->Field[10][20].State, c.cell);
        for (int k = 1; k <= s->PersonCount - 2; ++k)
            EXPECT_EQ(s->Persons[k].State, c.cell) << "person " << k;
    }
}

TEST(UpdateStates, EmptyCellsAreUntouchedWithZeroTally)
{
    auto s = RunWith({{10, 20, 'g'}}, BertaAt, AntonAway, false);
    UpdateStates(*s);
    int marked = 0;
    for (int x = 0; x < FieldSize; ++x)
        for (int y = 0; y < FieldSize; ++y) {
            const TCell& cell = s->Field[x][y];
            if ((x == 10 && y == 20) || (x == 40 && y == 40) || (x == 0 && y == 0)) {
                ++marked;
                continue;
            }
            ASSERT_EQ(cell.Tally, 0) << x << ", " << y;
            ASSERT_EQ(cell.State, StateUntouched) << x << ", " << y;
        }
    EXPECT_EQ(marked, 3);
    EXPECT_EQ(s->Field[0][0].State, StateCarrier) << "Anton's own cell";
}

// The tally reads the states from before the update: a person converted in this step
// counts only from the next one on.
TEST(UpdateStates, ConvertedPersonsCountFromTheNextStepOn)
{
    // The flag is set from the start, because the lone denier at (6, 6) would otherwise turn
    // passive on its negative tally.
    auto s = RunWith({{5, 5, 'n'}, {5, 5, 'g'}, {6, 6, 'd'}}, BertaAt, AntonAway, true);
    UpdateStates(*s);
    // The untouched person adds 0 and the carrier 1; a tally taken after the conversion would read
    // 2.
    EXPECT_EQ(s->Field[5][5].Tally, 1);
    EXPECT_EQ(s->Field[6][6].Tally, -1);
    EXPECT_EQ(s->Persons[1].State, StateCarrier);
    EXPECT_EQ(s->Persons[2].State, StateCarrier);
    EXPECT_EQ(s->Persons[3].State, StateDenier);
    // One more update with the new states: the converted person now counts.
    UpdateStates(*s);
    EXPECT_EQ(s->Field[5][5].Tally, 2);
}

TEST(UpdateStates, ReachingBertaAlreadyColoursThisStepsNegativeCells)
{
    // The carrier that reaches Berta balances her: the cell turns to denial in this very
    // step, and so does the untouched person standing there.
    auto s = RunWith({{40, 40, 'g'}, {40, 40, 'n'}}, BertaAt, AntonAway, false);
    UpdateStates(*s);
    EXPECT_TRUE(s->BertaReached);
    EXPECT_EQ(s->Field[40][40].State, StateDenier);
    // The tally is 1 - 1 + 0 = 0; on any other cell that would leave this person untouched.
    EXPECT_EQ(s->Persons[2].State, StateDenier);
}

TEST(UpdateStates, StrangerStatesCountForNothing)
{
    auto s = RunWith({{3, 3, 'x'}, {3, 3, '\0'}}, BertaAt, AntonAway, false);
    UpdateStates(*s);
    EXPECT_EQ(s->Field[3][3].Tally, 0);
    // The unknown state is not kept: the cell's tally is 0, so the person on it becomes untouched.
    EXPECT_EQ(s->Persons[1].State, StateUntouched);
}

TEST(UpdateStates, WithoutARunEveryCellIsUntouched)
{
    auto s = std::make_unique<TSimulation>();
    for (auto& column : s->Field)
        for (TCell& cell : column)
            cell = {'g', 5};
    // Were these two entries read, cells (1, 1) and (2, 2) would get tallies 1 and -1 and fail the
    // loop below.
    s->Persons[1] = {1, 1, 'g'};
    s->Persons[2] = {2, 2, 'd'};
    UpdateStates(*s);
    for (const auto& column : s->Field)
        for (const TCell& cell : column) {
            ASSERT_EQ(cell.Tally, 0);
            ASSERT_EQ(cell.State, StateUntouched);
        }
    EXPECT_FALSE(s->BertaReached);
    EXPECT_EQ(s->Persons[1].State, 'g') << "table entries outside a run are never changed";
}

// A whole run of many steps keeps the roles' invariants.
TEST(UpdateStates, LongRunKeepsAntonCarryingAndBertaDenying)
{
    auto s = std::make_unique<TSimulation>();
    FixedSeedRandom random(11);
    TStartValues values(1800, 0, 0, 59, 59);
    StartConfiguration(*s, values, random);
    bool sawDeniers = false;
    for (int step = 0; step < 2000; ++step) {
        MovePersons(*s, random);
        UpdateStates(*s);
        ASSERT_EQ(Anton(*s).State, StateCarrier);
        ASSERT_EQ(Berta(*s).State, StateDenier);
        // Stops before entry 1799: Berta is a denier from the start and would break the rule
        // checked here.
        for (int k = 1; k <= 1798; ++k) {
            const bool denier = s->Persons[k].State == StateDenier;
            ASSERT_TRUE(s->BertaReached || !denier) << "a denier before Berta was reached";
            sawDeniers = sawDeniers || denier;
        }
    }
    // These two checks make sure that the rumour did reach Berta during the run; without a single
    // denier the rule in the loop would hold trivially.
    EXPECT_TRUE(s->BertaReached);
    EXPECT_TRUE(sawDeniers);
}
