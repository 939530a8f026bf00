/*
 * Checks Sobol points, and the Saltelli designs built from them, against GSL's generator called
 * directly. Without a shift the points must equal GSL's exactly, which lets the design tests take
 * their expected rows from the same sequence. A design row uses one Sobol point of twice the
 * layout's coordinates, the first half as A and the second as B, and turns it into A, B and one
 * cross point per factor. The last tests check that the view of a design's outputs reads them back
 * in that same order.
 */
#include "sensitivity/Saltelli.h"

#include <algorithm>
#include <cmath>
#include <gsl/gsl_qrng.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::sensitivity;

namespace {

// GSL's own first n points, made here without our wrapper.
std::vector<std::vector<double>> GslSobol(std::size_t n, std::size_t dimensions)
{
    std::unique_ptr<gsl_qrng, decltype(&gsl_qrng_free)> q(
        gsl_qrng_alloc(gsl_qrng_sobol, static_cast<unsigned>(dimensions)), gsl_qrng_free);
    std::vector<std::vector<double>> points(n, std::vector<double>(dimensions));
    // Each call advances the generator, so the points are stored in sequence order.
    for (auto& point : points)
        gsl_qrng_get(q.get(), point.data());
    return points;
}

std::vector<double> AsVector(std::span<const double> s)
{
    // Spans have no == of their own; vectors do, and GoogleTest prints their elements on a
    // mismatch.
    return {s.begin(), s.end()};
}

std::uint32_t Bits(double u)
{
    // Reads u as a 32-bit binary fraction: 0.5 gives 0x80000000 and 0.75 gives 0xC0000000. u must
    // lie below 1, as 1.0 would give 2^32, which does not fit.
    return static_cast<std::uint32_t>(std::ldexp(u, 32));
}

TEST(SobolPoints, WithoutAShiftAreGslsSequence)
{
    const std::size_t n = 1000;
    for (std::size_t d : {1u, 7u, 40u}) {
        const TDesignPoints points = SobolPoints(n, TDigitalShift(d, 0));
        const auto gsl = GslSobol(n, d);
        for (std::size_t p = 0; p < n; ++p)
            ASSERT_EQ(AsVector(points[p]), gsl[p]) << d << " coordinates, point " << p;
    }
}

// A digital shift moves every point by one XOR per coordinate; an added offset or a
// shift that changed from point to point would break the sequence's structure.
TEST(SobolPoints, ASeedsShiftXorsEveryPointByTheSameWordPerCoordinate)
{
    const std::size_t n = 512, d = 6;
    const TDigitalShift shift = ShiftFromSeed(99, d);
    const TDesignPoints points = SobolPoints(n, shift);
    const auto gsl = GslSobol(n, d);
    for (std::size_t c = 0; c < d; ++c) {
        // A zero word would leave the coordinate unshifted, and the XOR check below would then
        // pass on plain GSL points.
        EXPECT_NE(shift[c], 0u);
        for (std::size_t p = 0; p < n; ++p) {
            ASSERT_LT(points[p][c], 1.0);
            // XOR undoes itself, (g ^ s) ^ g = s, so comparing the shifted bits with GSL's gives
            // back the shift. The assertion above keeps the value within what Bits can convert.
            ASSERT_EQ(Bits(points[p][c]) ^ Bits(gsl[p][c]), shift[c]) << "point " << p;
        }
    }
}

TEST(SobolPoints, RefuseMoreCoordinatesThanGslHasTablesFor)
{
    EXPECT_NO_THROW(SobolPoints(4, TDigitalShift(SobolMaxDimensions)));
    EXPECT_THROW(SobolPoints(4, TDigitalShift(SobolMaxDimensions + 1)), std::invalid_argument);
    // The shift's length sets the number of coordinates, so an empty one asks for points of none.
    EXPECT_THROW(SobolPoints(4, TDigitalShift()), std::invalid_argument);
}

// Factors of one coordinate and grouped factors of two, in several orders: every cross
// point is A with exactly the coordinates of its factor taken from B.
class SaltelliLayoutTest : public testing::TestWithParam<std::vector<std::size_t>>
{
protected:
    TFactorLayout Layout() const
    {
        // Factors are named a, b, c by their position: {1, 2, 2} gives a one coordinate, and b and
        // c two each.
        std::vector<TFactor> factors;
        for (std::size_t coordinates : GetParam())
            factors.push_back(
                {std::string(1, static_cast<char>('a' + factors.size())), coordinates});
        return TFactorLayout(factors);
    }
};

TEST_P(SaltelliLayoutTest, RowsHoldAThenBThenEachFactorsCrossPoint)
{
    const TFactorLayout layout = Layout();
    const std::size_t n = 64, d = layout.Coordinates(), k = layout.Factors();
    // The shift needs 2 * d words, one for each coordinate of A and of B; all are zero so that
    // GSL's unshifted points can serve as the expected values.
    const TDesignPoints points = SaltelliPoints(n, layout, TDigitalShift(2 * d, 0));
    const auto gsl = GslSobol(n, 2 * d);
    ASSERT_EQ(points.Count(), n * (k + 2));
    for (std::size_t j = 0; j < n; ++j) {
        const std::vector<double> a(gsl[j].begin(), gsl[j].begin() + static_cast<long>(d));
        const std::vector<double> b(gsl[j].begin() + static_cast<long>(d), gsl[j].end());
        // Where row j starts in the flat list: with k = 3, row 2 has A at point 10, B at 11 and
        // the cross points at 12 to 14.
        const std::size_t row = j * (k + 2);
        ASSERT_EQ(AsVector(points[row]), a) << "row " << j;
        ASSERT_EQ(AsVector(points[row + 1]), b) << "row " << j;
        for (std::size_t i = 0; i < k; ++i) {
            std::vector<double> cross = a;
            // Replaces the factor's whole range: in {1, 2, 2}, factor 1 takes coordinates 1 and 2
            // from B and leaves 0, 3 and 4 from A.
            for (std::size_t c = layout.First(i); c < layout.First(i) + layout[i].Coordinates; ++c)
                cross[c] = b[c];
            ASSERT_EQ(AsVector(points[row + 2 + i]), cross) << "row " << j << " factor " << i;
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layouts, SaltelliLayoutTest, testing::Values(
    std::vector<std::size_t>{1},
    std::vector<std::size_t>{1, 1, 1},
    std::vector<std::size_t>{1, 2, 2},
    std::vector<std::size_t>{2, 1, 3},
    std::vector<std::size_t>{20}),
    // {1, 2, 2}: Coordinates_1_2_2, the coordinates of each factor.
    [](const testing::TestParamInfo<std::vector<std::size_t>>& p) {
        std::string name = "Coordinates";
        for (const std::size_t c : p.param)
            name += "_" + std::to_string(c);
        return name;
    });
// clang-format on

TEST(SaltelliPoints, ADesignOfFewerRowsIsTheStartOfALargerOne)
{
    const TFactorLayout layout({{"persons", 1}, {"anton", 2}});
    const TDesignPoints small = SaltelliPoints(100, layout, 5);
    const TDesignPoints large = SaltelliPoints(300, layout, 5);
    // The small design's 100 * 4 = 400 points must open the large one's 1200, so neither the shift
    // nor the order of points may depend on the number of rows.
    for (std::size_t p = 0; p < small.Count(); ++p)
        ASSERT_EQ(AsVector(small[p]), AsVector(large[p])) << "point " << p;
}

TEST(SaltelliPoints, RefuseMoreThanTwentyCoordinates)
{
    EXPECT_NO_THROW(SaltelliPoints(4, TFactorLayout({{"x", 20}}), 0));
    // A row needs twice the layout's coordinates from one Sobol point: 20 take all 40 dimensions
    // GSL offers, 21 would take 42. The sum over the factors counts, not the widest factor.
    EXPECT_THROW(SaltelliPoints(4, TFactorLayout({{"x", 20}, {"y", 1}}), 0), std::invalid_argument);
}

TEST(SaltelliOutputs, ReadEachRowsOutputsInTheDesignsOrder)
{
    // Three factors make rows of five outputs, 1 to 5 and 6 to 10. AB takes the row, then the
    // factor, so AB(1, 2) is at index 5 + 2 + 2 = 9, which holds 10.
    const std::vector<double> outputs{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const TSaltelliOutputs view(outputs, 3);
    ASSERT_EQ(view.Rows(), 2u);
    EXPECT_EQ(view.A(1), 6);
    EXPECT_EQ(view.B(1), 7);
    EXPECT_EQ(view.AB(0, 0), 3);
    EXPECT_EQ(view.AB(1, 2), 10);
}

TEST(SaltelliOutputs, RefuseAnythingButTwoOrMoreWholeRows)
{
    const std::vector<double> outputs(15);
    const std::span<const double> all(outputs);
    EXPECT_THROW(TSaltelliOutputs(all.first(14), 3), std::invalid_argument); // not whole
    EXPECT_THROW(TSaltelliOutputs(all.first(5), 3), std::invalid_argument);  // one row
    // Four outputs would make two whole rows of two, so only the missing factor can be the reason
    // for refusing.
    EXPECT_THROW(TSaltelliOutputs(all.first(4), 0), std::invalid_argument);  // no factor
    EXPECT_NO_THROW(TSaltelliOutputs(all, 3));
}

} // namespace
