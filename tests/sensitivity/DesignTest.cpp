/*
 * Checks that Latin hypercube points fill their strata evenly, that both kinds of design repeat
 * for a seed and change with it, and that a design's size can be told without building it. The
 * tests of both kinds share one layout of three factors over five coordinates, whose own
 * arithmetic is checked at the end. The stratum test runs over its own list of sizes, up to the
 * largest number of points the generator accepts.
 */
#include "sensitivity/Design.h"

#include "sensitivity/LatinHypercube.h"

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::sensitivity;

namespace {

struct Size
{
    std::size_t Points;
    std::size_t Dimensions;
};

class LatinHypercubeTest : public testing::TestWithParam<Size>
{
};

void PrintTo(const Size& s, std::ostream* out)
{
    *out << s.Points << " points in " << s.Dimensions << " dimensions";
}

TEST_P(LatinHypercubeTest, HasOnePointInEveryStratumOfEveryCoordinate)
{
    const auto [n, d] = GetParam();
    const TDesignPoints points = LatinHypercube(n, d, 2026);
    ASSERT_EQ(points.Count(), n);
    ASSERT_EQ(points.Dimensions(), d);
    for (std::size_t c = 0; c < d; ++c) {
        std::vector<int> perStratum(n);
        for (std::size_t p = 0; p < n; ++p) {
            const double u = points[p][c];
            ASSERT_GE(u, 0.0);
            ASSERT_LT(u, 1.0);
            // The stratum is the whole part of u * n: with n = 7, u = 0.5 gives 3.5 and so stratum
            // 3. The two assertions above end the test before a coordinate outside [0, 1) could
            // index past the n counters.
            ++perStratum[static_cast<std::size_t>(std::floor(u * static_cast<double>(n)))];
        }
        // There are as many points as strata, so a stratum hit twice would leave another one
        // empty.
        EXPECT_EQ(perStratum, std::vector<int>(n, 1)) << "coordinate " << c;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, LatinHypercubeTest, testing::Values(
    Size{1, 1}, Size{2, 3}, Size{7, 5}, Size{256, 5}, Size{4096, 2}, Size{MaxLatinHypercubePoints, 1}),
    [](const testing::TestParamInfo<Size>& p) {
        return std::to_string(p.param.Points) + "PointsIn" + std::to_string(p.param.Dimensions) + "Dimensions";
    });
// clang-format on

TEST(LatinHypercube, RefusesMorePointsThanItCanKeepInTheirStrata)
{
    EXPECT_THROW(LatinHypercube(MaxLatinHypercubePoints + 1, 1, 0), std::invalid_argument);
}

// Three factors over 1 + 2 + 2 = 5 coordinates; the counts and offsets expected below are worked
// out from these numbers.
const TFactorLayout StartLayout({{"persons", 1}, {"anton", 2}, {"berta", 2}});

class DesignTest : public testing::TestWithParam<TDesignKind>
{
};

std::string KindName(TDesignKind kind)
{
    switch (kind) {
    case TDesignKind::LatinHypercube:
        return "LatinHypercube";
    case TDesignKind::Sobol:
        return "Sobol";
    }
    // Reached only by a value outside the two kinds, so a failure message can still print it by
    // its number.
    return "Kind" + std::to_string(static_cast<int>(kind));
}

} // namespace

// Beside the kind itself, where GoogleTest looks for it.
namespace zirpax::sensitivity {
void PrintTo(TDesignKind kind, std::ostream* out)
{
    *out << KindName(kind);
}
} // namespace zirpax::sensitivity

namespace {

TEST_P(DesignTest, IsAPureFunctionOfTheSeed)
{
    const TDesign design{GetParam(), 64};
    const TDesignPoints points = DesignPoints(design, StartLayout, 7);
    EXPECT_EQ(points, DesignPoints(design, StartLayout, 7));

    const TDesignPoints other = DesignPoints(design, StartLayout, 8);
    ASSERT_EQ(other.Count(), points.Count());
    // Compared coordinate by coordinate, because whole designs would already differ if the seed
    // moved just one of them.
    for (std::size_t p = 0; p < points.Count(); ++p)
        for (std::size_t c = 0; c < points.Dimensions(); ++c)
            EXPECT_NE(points[p][c], other[p][c]) << "point " << p << " coordinate " << c;
}

TEST_P(DesignTest, CountsItsPointsWithoutMakingThem)
{
    const TDesign design{GetParam(), 100};
    const TDesignPoints points = DesignPoints(design, StartLayout, 1);
    // 100 points for the Latin hypercube, 100 * (3 + 2) = 500 for Sobol.
    EXPECT_EQ(PointCount(design, StartLayout), points.Count());
    EXPECT_EQ(points.Dimensions(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DesignTest,
                         testing::Values(TDesignKind::LatinHypercube, TDesignKind::Sobol),
                         [](const testing::TestParamInfo<TDesignKind>& p) {
                             return KindName(p.param);
                         });

TEST(Design, SobolDesignHasFactorsPlusTwoPointsPerBaseRow)
{
    // This 5 is the three factors plus two; that the layout also has five coordinates is a
    // coincidence.
    EXPECT_EQ(PointCount({TDesignKind::Sobol, 256}, StartLayout), 256u * 5);
    EXPECT_EQ(PointCount({TDesignKind::LatinHypercube, 256}, StartLayout), 256u);
}

TEST(FactorLayout, PlacesEachFactorsCoordinatesAfterThoseBefore)
{
    EXPECT_EQ(StartLayout.Factors(), 3u);
    EXPECT_EQ(StartLayout.Coordinates(), 5u);
    EXPECT_EQ(StartLayout.First(0), 0u);
    EXPECT_EQ(StartLayout.First(1), 1u);
    // The widths of the factors before it added up: 1 + 2 = 3.
    EXPECT_EQ(StartLayout.First(2), 3u);
}

TEST(FactorLayout, RefusesNoFactorsAndFactorsWithoutCoordinates)
{
    EXPECT_THROW(TFactorLayout({}), std::invalid_argument);
    // The valid first factor does not make up for the second, which has no coordinates.
    EXPECT_THROW(TFactorLayout({{"persons", 1}, {"anton", 0}}), std::invalid_argument);
}

} // namespace
