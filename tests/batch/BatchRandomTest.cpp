#include "batch/BatchRandom.h"

#include "simulation/RandomSource.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

using zirpax::batch::TBatchRandom;

static_assert(zirpax::RandomSource<TBatchRandom>);

namespace {

std::vector<std::uint32_t> Draws(TBatchRandom& random, int count)
{
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(random.Random(1000000));
    return values;
}

} // namespace

TEST(BatchRandom, SameSeedRunAndReseedGiveSameNumbers)
{
    TBatchRandom a(42, 7);
    TBatchRandom b(42, 7);
    for (int reseed = 0; reseed < 5; ++reseed) {
        a.Randomize();
        b.Randomize();
        EXPECT_EQ(Draws(a, 20), Draws(b, 20)) << "re-seed " << reseed;
    }
}

// A step draws as many numbers as there are persons; the next step's numbers must not
// depend on that, only on which step it is.
TEST(BatchRandom, ReseedDependsOnStepNotOnNumbersDrawnBefore)
{
    TBatchRandom few(9, 3);
    TBatchRandom many(9, 3);
    few.Randomize();
    many.Randomize();
    Draws(few, 3);
    Draws(many, 5000);
    few.Randomize();
    many.Randomize();
    EXPECT_EQ(Draws(few, 50), Draws(many, 50));
    EXPECT_EQ(few.ReseedCount(), 2u);
}

TEST(BatchRandom, SeedRunAndStepEachChangeTheNumbers)
{
    TBatchRandom base(42, 7);
    base.Randomize();
    const std::vector<std::uint32_t> reference = Draws(base, 20);

    TBatchRandom otherSeed(43, 7);
    otherSeed.Randomize();
    EXPECT_NE(Draws(otherSeed, 20), reference);

    TBatchRandom otherRun(42, 8);
    otherRun.Randomize();
    EXPECT_NE(Draws(otherRun, 20), reference);

    TBatchRandom nextStep(42, 7);
    nextStep.Randomize();
    nextStep.Randomize();
    EXPECT_NE(Draws(nextStep, 20), reference);
}

// Seed and run must not be interchangeable, or run 1 of seed 2 would repeat run 2 of
// seed 1.
TEST(BatchRandom, SeedAndRunAreNotInterchangeable)
{
    EXPECT_NE(TBatchRandom::SeedFor(1, 2, 0), TBatchRandom::SeedFor(2, 1, 0));
    EXPECT_NE(TBatchRandom::SeedFor(0, 1, 0), TBatchRandom::SeedFor(0, 0, 1));
    EXPECT_NE(TBatchRandom::SeedFor(5, 0, 0), TBatchRandom::SeedFor(0, 5, 0));
}

TEST(BatchRandom, DrawsStayBelowTheBound)
{
    TBatchRandom random(1, 1);
    random.Randomize();
    for (std::uint32_t n : {1u, 3u, 4u, 5u, 60u}) {
        for (int i = 0; i < 1000; ++i)
            ASSERT_LT(random.Random(n), n);
    }
}
