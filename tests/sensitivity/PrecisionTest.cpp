/*
 * Checks the rule that decides how many runs to play before a mean is known well enough. Values go
 * one at a time into running moments, from which come the half width of the 95 % confidence
 * interval, its ratio to the mean, and the size of the next block of runs. The expected figures
 * are computed separately, in two passes over the stored values. The last test plays a whole
 * sequence of blocks and checks the decision at each block end.
 */
#include "sensitivity/Precision.h"

#include "runtime/Random.h"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::sensitivity;

namespace {

TRunningMoments MomentsOf(const std::vector<double>& values)
{
    TRunningMoments m;
    for (double v : values)
        m.Add(v);
    return m;
}

// Two passes over the values, the textbook way.
struct Direct
{
    double Mean, StdDev;
};

// Needs at least two values: the sum of squares is divided by n - 1, which is 0 for a single one.
Direct DirectOf(const std::vector<double>& values)
{
    const double n = static_cast<double>(values.size());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return {mean, std::sqrt(squares / (n - 1))};
}

struct Case
{
    const char* Name;
    std::vector<double> Values;
    double T; // Student's t, 97.5 % quantile at n - 1 degrees of freedom, from tables
};

// clang-format off
const Case Cases[] = {
    {"two values",                  {230, 250},                          12.706204736},
    {"five steps",                  {211, 236, 198, 260, 233},           2.776445105},
    {"ten shares",                  {0.91, 0.95, 0.97, 0.93, 0.99, 0.94, 0.96, 0.92, 0.98, 0.90},
                                                                         2.262157163},
    {"far from zero, small spread", {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 2, 1e9 + 2},
                                                                         2.776445105},
    {"negative mean",               {-4, -6, -5, -5, -7},                2.776445105},
};
// clang-format on

TEST(Precision, HalfWidthIsTTimesTheStandardErrorOfTheMean)
{
    for (const Case& c : Cases) {
        const TRunningMoments m = MomentsOf(c.Values);
        const Direct d = DirectOf(c.Values);
        const double n = static_cast<double>(c.Values.size());
        // For 230 and 250 the standard deviation is 14.142, over sqrt(2) that is 10, and times
        // 12.706 the half width is 127.06, or 0.529 of the mean 240.
        const double half = c.T * d.StdDev / std::sqrt(n);
        EXPECT_EQ(m.Count(), c.Values.size()) << c.Name;
        EXPECT_NEAR(m.Mean(), d.Mean, 1e-12 * std::abs(d.Mean)) << c.Name;
        // The tolerance is wider than for the mean because T has only nine decimals.
        EXPECT_NEAR(HalfWidth(m), half, 1e-8 * half) << c.Name;
        EXPECT_NEAR(RelativeHalfWidth(m), half / std::abs(d.Mean), 1e-8 * half / std::abs(d.Mean))
            << c.Name;
    }
}

TEST(Precision, RelativeHalfWidthAtItsEdges)
{
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RelativeHalfWidth(MomentsOf({})), infinity);
    // A single value says nothing about the spread, so no finite target may count as met after one
    // run.
    EXPECT_EQ(RelativeHalfWidth(MomentsOf({230})), infinity);
    EXPECT_EQ(RelativeHalfWidth(MomentsOf({230, 230, 230})), 0);
    // Half width and mean are both 0 here; the result must be 0, not the NaN of 0 / 0. With spread
    // around a mean of 0, as in the next line, it is infinite.
    EXPECT_EQ(RelativeHalfWidth(MomentsOf({0, 0})), 0);
    EXPECT_EQ(RelativeHalfWidth(MomentsOf({-1, 1})), infinity);
}

TEST(Precision, TargetMetAtOrBelowTheRelativeHalfWidth)
{
    const TRunningMoments m = MomentsOf({211, 236, 198, 260, 233});
    const double reached = RelativeHalfWidth(m);
    EXPECT_TRUE(TargetMet(m, reached));
    // The next double below the reached width is already too strict, which pins the comparison to
    // "at or below".
    EXPECT_FALSE(TargetMet(m, std::nextafter(reached, 0.0)));
}

struct BlockCase
{
    const char* Name;
    std::vector<double> Values;
    // Target, runs per block and maximum runs, in that order. With {0.02, 10, 7} and four values
    // played, only 7 - 4 = 3 runs are left.
    TPrecisionRule Rule;
    std::uint64_t Expected;
};

// The relative half width is about 0.26 for Spread and 0.006 for Steady, well to either side of
// the target 0.02 used in the cases.
const std::vector<double> Spread{200, 260, 180, 240};
const std::vector<double> Steady{230, 231, 229, 230};

// clang-format off
const BlockCase BlockCases[] = {
    {"nothing played yet",         {},     {0.02, 10, 1000}, 10},
    {"target not met",             Spread, {0.02, 10, 1000}, 10},
    {"target met",                 Steady, {0.02, 10, 1000}, 0},
    {"maximum reached",            Spread, {0.02, 10, 4},    0},
    {"last block cut to the max",  Spread, {0.02, 10, 7},    3},
    {"maximum below one block",    {},     {0.02, 10, 5},    5},
};
// clang-format on

TEST(NextBlock, PlaysBlocksUntilTheTargetOrTheMaximum)
{
    for (const BlockCase& c : BlockCases)
        EXPECT_EQ(NextBlock(c.Rule, MomentsOf(c.Values)), c.Expected) << c.Name;
}

TEST(NextBlock, RefusesARuleWithoutBlockMaximumOrTarget)
{
    const TRunningMoments m;
    EXPECT_THROW(NextBlock({0.02, 0, 100}, m), std::invalid_argument);
    EXPECT_THROW(NextBlock({0.02, 10, 0}, m), std::invalid_argument);
    EXPECT_THROW(NextBlock({0, 10, 100}, m), std::invalid_argument);
    // NaN compares false with every number, so a check for targets at or below 0 would not catch
    // it.
    EXPECT_THROW(NextBlock({std::nan(""), 10, 100}, m), std::invalid_argument);
}

// Played block by block, the rule stops at the first block end where a direct
// computation over the values so far meets the target, and not before.
TEST(NextBlock, StopsAtTheFirstBlockEndThatMeetsTheTarget)
{
    // The fixed seed gives the same outcomes, and so the same block ends, on each run of the test.
    // They are whole numbers from 200 to 260.
    zirpax::TPcg32 random(17);
    std::vector<double> outcomes; // one run's outcome per run number, as a table holds them
    for (int r = 0; r < 1000; ++r)
        outcomes.push_back(230 + static_cast<double>(random.Random(61)) - 30);

    const TPrecisionRule rule{0.02, 8, 1000};
    TRunningMoments m;
    std::vector<std::uint64_t> blockEnds;
    // A block of 0 ends the loop. The count of values so far doubles as the number of the next
    // run.
    while (const std::uint64_t block = NextBlock(rule, m)) {
        // The end is fixed before the first Add. Read afresh in the condition, Count() would grow
        // along with r and the loop would run past the outcomes.
        for (std::uint64_t r = m.Count(), end = m.Count() + block; r < end; ++r)
            m.Add(outcomes[r]);
        blockEnds.push_back(m.Count());
    }
    // Stopping short of the maximum shows that the target ended the play; otherwise the last block
    // end need not meet it.
    ASSERT_LT(m.Count(), rule.MaxRuns);
    for (const std::uint64_t end : blockEnds) {
        const std::vector<double> played(outcomes.begin(),
                                         outcomes.begin() + static_cast<long>(end));
        const Direct d = DirectOf(played);
        const double n = static_cast<double>(end);
        // The 97.5 % quantile leaves 2.5 % on each side, which makes the interval a two-sided 95 %
        // one.
        const double t = boost::math::quantile(boost::math::students_t(n - 1), 0.975);
        const double relative = t * d.StdDev / std::sqrt(n) / d.Mean;
        // Every block end but the last must still miss the target, or the rule played on for too
        // long.
        if (end < m.Count())
            EXPECT_GT(relative, rule.Target) << "still short after " << end;
        else
            EXPECT_LE(relative, rule.Target) << "met after " << end;
    }
}

} // namespace
