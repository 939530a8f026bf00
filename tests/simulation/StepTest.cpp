// Step is the fast path the window and the batch tool run; MovePersons followed by
// UpdateStates is the plain statement of the rules. Here the two play the same runs
// side by side and must agree on every person, every cell, the flag, the counter and
// the draws taken.
#include "OrdinaryCounts.h"
#include "SameState.h"
#include "ScriptedRandom.h"
#include "simulation/Simulation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

// The reference: the operations one after another, as the step command plays them.
template <class R> void ReferenceStep(TSimulation& s, R& random)
{
    MovePersons(s, random);
    UpdateStates(s);
    s.StepCount = static_cast<std::uint16_t>(s.StepCount + 1);
}

// Compares everything a step may change or must leave alone; stops at the first
// difference, so a failure names one person or cell.
void ExpectSame(const TSimulation& fast, const TSimulation& reference, const std::string& where)
{
    SCOPED_TRACE(where);
    ExpectSameState(fast, reference);
}

// A run whose field and unused table entries hold leftovers, as after an earlier run:
// the step must not lean on anything it did not write itself.
std::unique_ptr<TSimulation> Start(int persons, TCellPosition anton, TCellPosition berta,
                                   std::uint64_t seed)
{
    auto s = std::make_unique<TSimulation>();
    for (int k = 1; k <= MaxPersons; ++k)
        s->Persons[k] = {k % FieldSize, (7 * k) % FieldSize, StateCarrier};
    for (auto& column : s->Field)
        for (TCell& cell : column)
            cell = {'?', 1234};
    FixedSeedRandom random(seed);
    TStartValues values(persons, anton.X, anton.Y, berta.X, berta.Y);
    StartConfiguration(*s, values, random);
    return s;
}

struct RunCase
{
    int persons;
    TCellPosition anton;
    TCellPosition berta;
    int steps;
};

// Few and many persons; the seed persons in corners, on edges, inside and on one cell,
// so that the rumour reaches Berta early in some runs and late or never in others.
const RunCase RunCases[] = {
    {2, {0, 0}, {0, 0}, 300},
    {2, {0, 0}, {0, 1}, 300},
    {3, {5, 5}, {5, 6}, 300},
    {40, {30, 30}, {30, 31}, 600},
    {300, {0, 59}, {20, 40}, 1000},
    {DefaultPersons, {0, 0}, {59, 59}, 400},
    {MaxPersons, {59, 59}, {0, 0}, 200},
    {MaxPersons - 1, {30, 0}, {0, 30}, 200},
};

// The two ways the fast step is played: a step of the model, its crowd loaded and stored
// back, as the window plays it; or one crowd stepping through the whole run, its
// persons' states kept by their cells, as the batch tool plays it (stored here after
// every step, to be compared).
enum class TWay
{
    Model,
    Crowd
};

// A crowd made where an earlier one's bytes lie, as a run's crowd on a worker's stack
// is: its tables hold leftovers, so the step must lean on nothing it did not write.
class TLeftoverCrowd
{
public:
    TLeftoverCrowd()
    {
        std::memset(Bytes, 0xA5, sizeof Bytes);
        Crowd = new (Bytes) fused::TCrowd; // default-initialised: the tables keep the bytes
    }
    ~TLeftoverCrowd() { Crowd->~TCrowd(); }
    TLeftoverCrowd(const TLeftoverCrowd&) = delete;
    TLeftoverCrowd& operator=(const TLeftoverCrowd&) = delete;

    fused::TCrowd& operator*() { return *Crowd; }

private:
    alignas(fused::TCrowd) unsigned char Bytes[sizeof(fused::TCrowd)];
    fused::TCrowd* Crowd;
};

class TFastStep
{
public:
    explicit TFastStep(TWay way) : Way(way) {}

    template <class R> TOrdinaryCounts Step(TSimulation& s, R& random)
    {
        TOrdinaryCounts counts;
        if (Way == TWay::Model) {
            zirpax::Step(s, random, &counts);
            return counts;
        }
        if (!std::exchange(Loaded, true))
            Crowd.Load(s);
        counts = fused::Step(Crowd, random);
        Crowd.Store(s);
        return counts;
    }

    // Whether the last step counted by moves (only ever when stepping a crowd through
    // the run).
    bool CountedByMoves() const { return Loaded && Crowd.CountedByMoves; }

private:
    TWay Way;
    bool Loaded = false;
    std::unique_ptr<TLeftoverCrowd> Leftover = std::make_unique<TLeftoverCrowd>();
    fused::TCrowd& Crowd = **Leftover;
};

// One step played fast and by the operations, everything compared, the counts too.
template <class R>
void StepBoth(TFastStep& step, TSimulation& fast, R& fastRandom, TSimulation& reference,
              R& referenceRandom, const std::string& where)
{
    const TOrdinaryCounts counts = step.Step(fast, fastRandom);
    ReferenceStep(reference, referenceRandom);
    ASSERT_EQ(counts, CountOrdinary(reference)) << where;
    ASSERT_NO_FATAL_FAILURE(ExpectSame(fast, reference, where));
}

} // namespace

// Each way of stepping with the field classified by AVX2 where the processor has it,
// and the plain way that processors without it use.
struct TStepWay
{
    TWay Way;
    bool Vectors;
};

class StepWays : public testing::TestWithParam<TStepWay>
{
protected:
    void SetUp() override { fused::PickFieldWays(GetParam().Vectors); }
    void TearDown() override { fused::PickFieldWays(true); }
};

TEST_P(StepWays, FusedStepMatchesTheOperationsOverManyRandomSteps)
{
    std::uint64_t seed = 1;
    for (const RunCase& c : RunCases) {
        ++seed;
        TFastStep fastStep(GetParam().Way);
        const std::string run = "persons " + std::to_string(c.persons);
        auto fast = Start(c.persons, c.anton, c.berta, seed);
        auto reference = Start(c.persons, c.anton, c.berta, seed);
        FixedSeedRandom fastRandom(seed * 1000);
        FixedSeedRandom referenceRandom(seed * 1000);
        bool reached = false;
        for (int step = 1; step <= c.steps; ++step) {
            ASSERT_NO_FATAL_FAILURE(StepBoth(fastStep, *fast, fastRandom, *reference,
                                             referenceRandom,
                                             run + ", step " + std::to_string(step)));
            // Both took the same number of draws: the generators are still in step.
            ASSERT_EQ(fastRandom.Next(), referenceRandom.Next()) << run << ", step " << step;
            reached = reached || fast->BertaReached;
        }
        if (c.persons >= 40) {
            EXPECT_TRUE(reached) << run << ": the rumour never reached Berta, so the runs "
                                 << "left the rule for her cell untried";
        }
    }
}

// The fast step walks persons in groups from the generator's block and leaves a person
// to the plain walk where the block ends inside a group or a draw needs Lemire's second
// try. A number 0 always goes the second try's way (its low half, 0, is below every
// bound), and redraws for bounds 3 and 5; here such numbers come every so often, and
// blocks end at every offset, so both ways meet in every position of a group.
TEST_P(StepWays, GroupsGiveWayWhereTheBlockEndsOrADrawNeedsASecondTry)
{
    std::vector<std::uint32_t> numbers;
    FixedSeedRandom source(11);
    for (int i = 0; i < 4099; ++i) // not a multiple of any group size
        numbers.push_back(i % 97 == 5 || i % 389 == 0 ? 0u : source.Next());
    const std::vector<std::size_t> windows = {64, 64, 5, 17, 1, 64, 33, 8, 16, 2, 64, 47};

    for (const RunCase& c : {RunCases[4], RunCases[5], RunCases[6]}) {
        const std::string run = "persons " + std::to_string(c.persons);
        auto fast = Start(c.persons, c.anton, c.berta, 5);
        auto reference = Start(c.persons, c.anton, c.berta, 5);
        ScriptedBlockRandom fastRandom(numbers, windows), referenceRandom(numbers, windows);
        TFastStep fastStep(GetParam().Way);
        for (int step = 1; step <= 60; ++step) {
            ASSERT_NO_FATAL_FAILURE(StepBoth(fastStep, *fast, fastRandom, *reference,
                                             referenceRandom,
                                             run + ", step " + std::to_string(step)));
            ASSERT_EQ(fastRandom.Taken, referenceRandom.Taken) << run << ", step " << step;
        }
    }
}

// A crowd on one cell: more persons on a cell than the step counts by moves in bytes,
// so it counts them one by one until they have spread, and goes over to the moves then.
// In a corner and inside, so that the flows' rows around the field are read too.
TEST_P(StepWays, ACrowdOnOneCellSpreadsAsTheOperationsSay)
{
    for (const TCellPosition where : {TCellPosition{0, 0}, TCellPosition{30, 30}}) {
        const std::string run =
            "crowd at " + std::to_string(where.X) + ", " + std::to_string(where.Y);
        auto fast = Start(600, where, where, 9);
        auto reference = Start(600, where, where, 9);
        for (TSimulation* s : {fast.get(), reference.get()})
            for (int k = 1; k <= OrdinaryCount(600); ++k)
                s->Persons[k] = {where.X, where.Y, k % 3 == 0 ? StateCarrier : StateUntouched};
        FixedSeedRandom fastRandom(77), referenceRandom(77);
        TFastStep fastStep(GetParam().Way);
        int byPerson = 0, byMoves = 0;
        for (int step = 1; step <= 150; ++step) {
            ASSERT_NO_FATAL_FAILURE(StepBoth(fastStep, *fast, fastRandom, *reference,
                                             referenceRandom,
                                             run + ", step " + std::to_string(step)));
            ++(fastStep.CountedByMoves() ? byMoves : byPerson);
        }
        if (GetParam().Way == TWay::Crowd) {
            EXPECT_GT(byPerson, 1) << run << ": the crowded steps were not counted one by one";
            EXPECT_GT(byMoves, 0) << run << ": the crowd never spread enough to count by moves";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, StepWays,
                         testing::Values(TStepWay{TWay::Model, true}, TStepWay{TWay::Crowd, true},
                                         TStepWay{TWay::Model, false},
                                         TStepWay{TWay::Crowd, false}),
                         [](const testing::TestParamInfo<TStepWay>& way) {
                             return std::string(way.param.Way == TWay::Model ? "ModelByModel"
                                                                             : "CrowdThroughARun") +
                                    (way.param.Vectors ? "" : "PlainField");
                         });

// Every walk in groups this processor can run (8 with AVX2, 16 with AVX-512; the step
// uses the widest) walks under the same terms as the plain walk that processors without
// AVX2 use: the same persons walked, moves and counts, stopping at the same draw that
// needs a second try, with the states before the step read from the persons (the first
// step after Load) or from the cells (every later one). The code of 16 at a time is also
// tried built for AVX2, so that a processor without AVX-512 checks it too.
TEST(Step, EveryGroupWalkAgreesWithThePlainWalk)
{
    const fused::TWalkVersion& plain = fused::WalkVersions.back();
    ASSERT_EQ(plain.Lanes, 1u) << "the last version is the plain walk";
    std::vector<fused::TWalkVersion> versions(fused::WalkVersions.begin(),
                                              fused::WalkVersions.end() - 1);
    versions.push_back(fused::SixteenLanesWithAvx2);
    FixedSeedRandom source(21);
    // Cells' letters of every kind, and persons' own letters of every kind.
    const char letters[] = {StateCarrier, StateDenier, StatePassive, StateUntouched};
    auto s = Start(DefaultPersons, {0, 0}, {59, 59}, 4);
    for (int k = 1; k <= DefaultPersons; ++k)
        s->Persons[k].State = letters[source.Next() % 4];
    auto crowd = std::make_unique<fused::TCrowd>();
    crowd->Load(*s);
    for (std::size_t cell = 0; cell < fused::Cells; ++cell)
        crowd->States[cell] = letters[source.Next() % 4];
    const std::size_t ordinary = OrdinaryCount(DefaultPersons);
    int tried = 0;
    for (const fused::TWalkVersion& version : versions) {
        if (!version.Runs())
            continue;
        ++tried;
        const std::size_t lanes = version.Lanes;
        for (std::size_t zeroAt : {std::size_t{1000}, std::size_t{0}, std::size_t{7},
                                   std::size_t{37}, std::size_t{300}}) {
            std::vector<std::uint32_t> numbers;
            for (int i = 0; i < 400; ++i)
                numbers.push_back(source.Next());
            if (zeroAt < numbers.size())
                numbers[zeroAt] = 0;
            for (bool byCell : {false, true}) {
                for (std::size_t first : {std::size_t{0}, std::size_t{3}, std::size_t{1782}}) {
                    for (std::size_t shown :
                         {std::size_t{400}, std::size_t{100}, std::size_t{20}, std::size_t{5}}) {
                        SCOPED_TRACE(std::to_string(lanes) + " lanes, zero at " +
                                     std::to_string(zeroAt) + (byCell ? ", by cell" : "") +
                                     ", first " + std::to_string(first) + ", " +
                                     std::to_string(shown) + " shown");
                        auto grouped = std::make_unique<fused::TCrowd>(*crowd);
                        auto reference = std::make_unique<fused::TCrowd>(*crowd);
                        for (fused::TCrowd* c : {grouped.get(), reference.get()}) {
                            c->StatesByCell = byCell;
                            fused::ClearCounts(*c);
                        }
                        const auto span = std::span<const std::uint32_t>(numbers).first(shown);
                        const std::size_t walkedGrouped =
                            version.Walk(*grouped, first, ordinary, span);
                        const std::size_t walkedPlain =
                            plain.Walk(*reference, first, ordinary, span);

                        // Whole groups only, as many as the numbers and persons allow and
                        // at most a block's worth; the plain walk goes on from there.
                        const std::size_t expected = std::min({ordinary - first, shown, zeroAt});
                        ASSERT_EQ(walkedPlain, expected);
                        ASSERT_EQ(walkedGrouped,
                                  std::min(expected, fused::WalkedAtOnce) / lanes * lanes);
                        const std::size_t rest = plain.Walk(*grouped, first + walkedGrouped,
                                                            ordinary, span.subspan(walkedGrouped));
                        ASSERT_EQ(walkedGrouped + rest, walkedPlain);

                        EXPECT_EQ(grouped->Position, reference->Position);
                        EXPECT_EQ(grouped->Counts, reference->Counts);
                    }
                }
            }
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "this processor walks one person at a time only";
}

// The step walks with the widest version this processor runs. Twelve numbers tell the
// versions apart: groups of 16 walk none of them, groups of 8 walk 8, the plain walk 12.
TEST(Step, WalksWithTheWidestVersionThisProcessorRuns)
{
    const auto widest = std::ranges::find_if(fused::WalkVersions,
                                             [](const fused::TWalkVersion& v) { return v.Runs(); });
    ASSERT_NE(widest, fused::WalkVersions.end());
    FixedSeedRandom source(8);
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < 12; ++i)
        numbers.push_back(source.Next());
    auto s = Start(DefaultPersons, {0, 0}, {59, 59}, 4);
    auto crowd = std::make_unique<fused::TCrowd>();
    crowd->Load(*s);
    fused::ClearCounts(*crowd);
    EXPECT_EQ(fused::WalkFromBlock(*crowd, 0, OrdinaryCount(DefaultPersons), numbers),
              numbers.size() / widest->Lanes * widest->Lanes)
        << "widest version: " << widest->Lanes << " lanes";
}

TEST(Step, DrawsLikeTheWalk)
{
    auto fast = Start(DefaultPersons, DefaultAnton, DefaultBerta, 3);
    auto reference = Start(DefaultPersons, DefaultAnton, DefaultBerta, 3);
    CountingRandom fastNumbers, referenceNumbers;
    ScriptedRandom fastLog({}, 0), referenceLog({}, 0);
    for (int step = 0; step < 3; ++step) {
        Step(*fast, fastLog);
        ReferenceStep(*reference, referenceLog);
    }
    EXPECT_EQ(fastLog.Log, referenceLog.Log); // one re-seed, then one bound per person
    ExpectSame(*fast, *reference, "always 0");

    for (int step = 0; step < 50; ++step) {
        Step(*fast, fastNumbers);
        ReferenceStep(*reference, referenceNumbers);
    }
    ExpectSame(*fast, *reference, "counting");
}

TEST(Step, WithoutARunEveryCellIsUntouchedAndTheCounterMoves)
{
    auto fast = std::make_unique<TSimulation>();
    auto reference = std::make_unique<TSimulation>();
    for (TSimulation* s : {fast.get(), reference.get()}) {
        s->Persons[1] = {4, 4, StateCarrier};
        s->Field[4][4] = {StateCarrier, 3};
        s->StepCount = 65535;
    }
    ScriptedRandom fastRandom, referenceRandom;
    Step(*fast, fastRandom);
    ReferenceStep(*reference, referenceRandom);
    ExpectSame(*fast, *reference, "no run");
    EXPECT_EQ(fast->StepCount, 0);
    EXPECT_EQ(fastRandom.Log, referenceRandom.Log);
}
