// Step is the fast path the window and the batch tool run; MovePersons followed by
// UpdateStates is the plain statement of the rules. Here the two play the same runs
// side by side and must agree on every person, every cell, the flag, the counter and
// the draws taken.
#include "OrdinaryCounts.h"
#include "SameState.h"
#include "ScriptedRandom.h"
#include "simulation/Simulation.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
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

// One step played fast and by the operations, everything compared, the counts too.
template <class R>
void StepBoth(TSimulation& fast, R& fastRandom, TSimulation& reference, R& referenceRandom,
              const std::string& where)
{
    TOrdinaryCounts counts;
    Step(fast, fastRandom, &counts);
    ReferenceStep(reference, referenceRandom);
    ASSERT_EQ(counts, CountOrdinary(reference)) << where;
    ASSERT_NO_FATAL_FAILURE(ExpectSame(fast, reference, where));
}

} // namespace

TEST(Step, FusedStepMatchesTheOperationsOverManyRandomSteps)
{
    std::uint64_t seed = 1;
    for (const RunCase& c : RunCases) {
        ++seed;
        const std::string run = "persons " + std::to_string(c.persons);
        auto fast = Start(c.persons, c.anton, c.berta, seed);
        auto reference = Start(c.persons, c.anton, c.berta, seed);
        FixedSeedRandom fastRandom(seed * 1000);
        FixedSeedRandom referenceRandom(seed * 1000);
        bool reached = false;
        for (int step = 1; step <= c.steps; ++step) {
            ASSERT_NO_FATAL_FAILURE(StepBoth(*fast, fastRandom, *reference, referenceRandom,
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
TEST(Step, GroupsGiveWayWhereTheBlockEndsOrADrawNeedsASecondTry)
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
        for (int step = 1; step <= 60; ++step) {
            ASSERT_NO_FATAL_FAILURE(StepBoth(*fast, fastRandom, *reference, referenceRandom,
                                             run + ", step " + std::to_string(step)));
            ASSERT_EQ(fastRandom.Taken, referenceRandom.Taken) << run << ", step " << step;
        }
    }
}

// Every walk in groups this processor can run (8 with AVX2, 16 with AVX-512; the step
// uses the widest) walks under the same terms as the plain walk that processors without
// AVX2 use: the same persons walked, moves, tallies and cells, stopping at the same
// draw that needs a second try. The code of 16 at a time is also tried built for AVX2,
// so that a processor without AVX-512 checks it too.
TEST(Step, EveryGroupWalkAgreesWithThePlainWalk)
{
    const fused::TWalkVersion& plain = fused::WalkVersions.back();
    ASSERT_EQ(plain.Lanes, 1u) << "the last version is the plain walk";
    std::vector<fused::TWalkVersion> versions(fused::WalkVersions.begin(),
                                              fused::WalkVersions.end() - 1);
    versions.push_back(fused::SixteenLanesWithAvx2);
    FixedSeedRandom source(21);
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
            for (std::size_t first : {std::size_t{0}, std::size_t{3}, std::size_t{1790}}) {
                for (std::size_t shown :
                     {std::size_t{400}, std::size_t{100}, std::size_t{20}, std::size_t{5}}) {
                    SCOPED_TRACE(std::to_string(lanes) + " lanes, zero at " +
                                 std::to_string(zeroAt) + ", first " + std::to_string(first) +
                                 ", " + std::to_string(shown) + " shown");
                    auto grouped = Start(DefaultPersons, {0, 0}, {59, 59}, 4);
                    auto reference = Start(DefaultPersons, {0, 0}, {59, 59}, 4);
                    fused::TScratch groupedScratch{}, plainScratch{};
                    const auto span = std::span<const std::uint32_t>(numbers).first(shown);
                    const std::size_t walkedGrouped = version.Walk(
                        grouped->Persons.First(DefaultPersons), first, span, groupedScratch);
                    const std::size_t walkedPlain = plain.Walk(
                        reference->Persons.First(DefaultPersons), first, span, plainScratch);

                    // Whole groups only, as many as the numbers and persons allow and
                    // at most a block's worth; the plain walk goes on from there.
                    const std::size_t expected = std::min({DefaultPersons - first, shown, zeroAt});
                    ASSERT_EQ(walkedPlain, expected);
                    ASSERT_EQ(walkedGrouped,
                              std::min(expected, fused::WalkedAtOnce) / lanes * lanes);
                    const std::size_t rest =
                        plain.Walk(grouped->Persons.First(DefaultPersons), first + walkedGrouped,
                                   span.subspan(walkedGrouped), groupedScratch);
                    ASSERT_EQ(walkedGrouped + rest, walkedPlain);

                    ExpectSame(*grouped, *reference, "persons");
                    EXPECT_EQ(groupedScratch.Counts, plainScratch.Counts);
                    for (std::size_t k = first; k < first + walkedPlain; ++k)
                        ASSERT_EQ(groupedScratch.CellOf[k], plainScratch.CellOf[k])
                            << "person " << k;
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
    fused::TScratch scratch{};
    EXPECT_EQ(fused::WalkFromBlock(s->Persons.First(DefaultPersons), 0, numbers, scratch),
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
