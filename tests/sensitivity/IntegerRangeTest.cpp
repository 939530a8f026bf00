/*
 * Checks how a number from the unit interval becomes an integer of an inclusive range: chosen
 * values with their edges, equal shares over a whole range, and the refusal of an empty one.
 */
#include "sensitivity/IntegerRange.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using zirpax::sensitivity::UnitToInteger;

namespace {

// Expected is Lo plus the floor of U times the number of values: 0.02 onto 0..59 gives floor(1.2)
// = 1. The full int range has 2^32 values, more than an int can count.
struct Case
{
    double U;
    int Lo, Hi;
    int Expected;
};

// clang-format off
const Case Cases[] = {
    {0.0,                          2, 5000, 2},
    {0.5,                          0,   59, 30},
    {std::nextafter(1.0, 0.0),     2, 5000, 5000},
    {0.02,                         0,   59, 1},
    {0.7,                          5,    5, 5},   // a range of one value
    {0.75, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1 << 30},
    {1.0,                          0,   59, 59},  // clamped from above
    {-0.25,                        0,   59, 0},   // clamped from below
    {std::numeric_limits<double>::quiet_NaN(), 3, 9, 3},
};
// clang-format on

TEST(UnitToInteger, MapsTheUnitIntervalOntoTheRange)
{
    for (const Case& c : Cases)
        EXPECT_EQ(UnitToInteger(c.U, c.Lo, c.Hi), c.Expected)
            << "u " << c.U << " onto " << c.Lo << ".." << c.Hi;
}

TEST(UnitToInteger, GivesEveryValueAnEqualShare)
{
    const int lo = 2, hi = 5000, perValue = 7;
    const int values = hi - lo + 1;
    std::vector<int> hits(values);
    // Takes the midpoints of 4999 * 7 equal cells, seven to a value, so that rounding cannot carry
    // one over a border.
    for (int m = 0; m < values * perValue; ++m)
        ++hits[static_cast<std::size_t>(UnitToInteger((m + 0.5) / (values * perValue), lo, hi) -
                                        lo)];
    EXPECT_EQ(hits, std::vector<int>(values, perValue));
}

TEST(UnitToInteger, RefusesAnEmptyRange)
{
    EXPECT_THROW(UnitToInteger(0.5, 3, 2), std::invalid_argument);
}

} // namespace
