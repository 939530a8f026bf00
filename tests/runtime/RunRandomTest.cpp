#include "runtime/RunRandom.h"

#include "tests/runtime/Draws.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

using zirpax::TRunRandom;

// A seed repeats its runs in every later version, and in both programs: these are the
// numbers zirpax-batch has always drawn for seed 42, run 7, re-seeds 0..2.
TEST(RunRandom, KeepsTheNumbersOfEarlierVersions)
{
    TRunRandom random(42, 7);
    const std::vector<std::vector<std::uint32_t>> expected{{421385, 700806, 932299, 54753},
                                                           {179443, 805644, 672256, 350859},
                                                           {66159, 855868, 845801, 118548}};
    for (const std::vector<std::uint32_t>& numbers : expected) {
        random.Randomize();
        EXPECT_EQ(Draws(random, 4), numbers) << "re-seed " << random.ReseedCount() - 1;
    }
    EXPECT_EQ(TRunRandom::SeedFor(42, 7, 2), 4442801405566626022u);
}

TEST(RunRandom, SameSeedRunAndReseedGiveSameNumbers)
{
    TRunRandom a(42, 7);
    TRunRandom b(42, 7);
    for (int reseed = 0; reseed < 5; ++reseed) {
        a.Randomize();
        b.Randomize();
        EXPECT_EQ(Draws(a, 20), Draws(b, 20)) << "re-seed " << reseed;
    }
}

// A step draws as many numbers as there are persons; the next step's numbers must not
// depend on that, only on which step it is.
TEST(RunRandom, ReseedDependsOnStepNotOnNumbersDrawnBefore)
{
    TRunRandom few(9, 3);
    TRunRandom many(9, 3);
    few.Randomize();
    many.Randomize();
    Draws(few, 3);
    Draws(many, 5000);
    few.Randomize();
    many.Randomize();
    EXPECT_EQ(Draws(few, 50), Draws(many, 50));
    EXPECT_EQ(few.ReseedCount(), 2u);
}

TEST(RunRandom, SeedRunAndStepEachChangeTheNumbers)
{
    TRunRandom base(42, 7);
    base.Randomize();
    const std::vector<std::uint32_t> reference = Draws(base, 20);

    TRunRandom otherSeed(43, 7);
    otherSeed.Randomize();
    EXPECT_NE(Draws(otherSeed, 20), reference);

    TRunRandom otherRun(42, 8);
    otherRun.Randomize();
    EXPECT_NE(Draws(otherRun, 20), reference);

    TRunRandom nextStep(42, 7);
    nextStep.Randomize();
    nextStep.Randomize();
    EXPECT_NE(Draws(nextStep, 20), reference);
}

// Seed and run must not be interchangeable, or run 1 of seed 2 would repeat run 2 of
// seed 1.
TEST(RunRandom, SeedAndRunAreNotInterchangeable)
{
    EXPECT_NE(TRunRandom::SeedFor(1, 2, 0), TRunRandom::SeedFor(2, 1, 0));
    EXPECT_NE(TRunRandom::SeedFor(0, 1, 0), TRunRandom::SeedFor(0, 0, 1));
    EXPECT_NE(TRunRandom::SeedFor(5, 0, 0), TRunRandom::SeedFor(0, 5, 0));
}

TEST(RunRandom, DrawsStayBelowTheBound)
{
    TRunRandom random(1, 1);
    random.Randomize();
    for (std::uint32_t n : {1u, 3u, 4u, 5u, 60u}) {
        for (int i = 0; i < 1000; ++i)
            ASSERT_LT(random.Random(n), n);
    }
}
