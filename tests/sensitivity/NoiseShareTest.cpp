/*
 * Checks the share of an output's variance that comes from run noise rather than from differences
 * between points. Small tables worked by hand fix the formula, a large random design with known
 * variances tests the estimate, and the last tests cover constant values and input that cannot be
 * split into points.
 */
#include "sensitivity/NoiseShare.h"

#include "runtime/Random.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using zirpax::sensitivity::NoiseShare;

namespace {

struct Case
{
    const char* Name;
    // Point by point, with the replications of one point side by side: {0, 2, 4, 6} with two
    // replications is the points (0, 2) and (4, 6).
    std::vector<double> Values;
    std::size_t Replications;
    double Expected;
};

// clang-format off
const Case Cases[] = {
    // within: (2 + 2) / 2 = 2; total: 20 / 3
    {"points differ and runs differ", {0, 2, 4, 6}, 2, 2.0 / (20.0 / 3)},
    {"points differ, runs agree",     {1, 1, 1, 5, 5, 5}, 3, 0},
    {"one point: all is noise",       {1, 3}, 2, 1},
    // within: (2 + 2) / 2 = 2; total: 4 / 3, more than 1 by chance when points agree
    {"points agree on average",       {1, 3, 1, 3}, 2, 1.5},
};
// clang-format on

TEST(NoiseShare, IsTheMeanVarianceWithinPointsOverTheTotal)
{
    for (const Case& c : Cases)
        EXPECT_DOUBLE_EQ(NoiseShare(c.Values, c.Replications), c.Expected) << c.Name;
}

// Point effects of variance 3 and run noise of variance 1: a quarter of the variance
// is noise.
TEST(NoiseShare, FindsTheNoisesShareOfALargeDesign)
{
    zirpax::TPcg32 random(5);
    const auto uniform = [&] { return (random.Next() + 0.5) * 0x1p-32 - 0.5; }; // variance 1/12
    const std::size_t points = 2000, replications = 10;
    std::vector<double> values;
    for (std::size_t p = 0; p < points; ++p) {
        // A factor of 6 scales the variance by 36, and 36 / 12 = 3; the sqrt(12) below likewise
        // gives the noise variance 1.
        const double effect = 6 * uniform();
        for (std::size_t r = 0; r < replications; ++r)
            values.push_back(effect + std::sqrt(12.0) * uniform());
    }
    EXPECT_NEAR(NoiseShare(values, replications), 0.25, 0.02);
}

TEST(NoiseShare, IsNotANumberWhenNothingVaries)
{
    EXPECT_TRUE(std::isnan(NoiseShare(std::vector<double>(6, 4.0), 3)));
}

TEST(NoiseShare, RefusesTooFewReplicationsAndPartPoints)
{
    const std::vector<double> values{1, 2, 3, 4, 5};
    EXPECT_THROW(NoiseShare(values, 1), std::invalid_argument);
    // Five values leave half a point over when each point has two.
    EXPECT_THROW(NoiseShare(values, 2), std::invalid_argument);
    EXPECT_THROW(NoiseShare(std::vector<double>{}, 2), std::invalid_argument);
}

} // namespace
