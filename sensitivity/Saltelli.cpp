/*
 * Builds the points of a Saltelli design and checks that a list of outputs has its shape. Each
 * base point has twice the layout's coordinates and is split into an A half and a B half, from
 * which a row's cross points are mixed. Design and output view share the header's position
 * helpers, so an output is found where its point was written.
 */
#include "Saltelli.h"

#include <algorithm>
#include <stdexcept>

namespace zirpax::sensitivity {

namespace {

// A_B^(i): A's point with factor i's coordinates, all of them for a group, from B.
void CrossPoint(std::span<double> to, std::span<const double> a, std::span<const double> b,
                const TFactorLayout& layout, std::size_t factor)
{
    // The whole of A goes in first, then B overwrites the factor's stretch. With 4 coordinates and
    // a factor holding 2 from position 1, the result is a0, b1, b2, a3.
    std::ranges::copy(a, to.begin());
    const std::size_t first = layout.First(factor);
    const std::size_t count = layout[factor].Coordinates;
    std::ranges::copy(b.subspan(first, count), to.begin() + static_cast<std::ptrdiff_t>(first));
}

} // namespace

TDesignPoints SaltelliPoints(std::size_t n, const TFactorLayout& layout, const TDigitalShift& shift)
{
    const std::size_t d = layout.Coordinates();
    if (2 * d > SobolMaxDimensions || shift.size() != 2 * d)
        throw std::invalid_argument("a Saltelli design needs a shift of twice the "
                                    "coordinates, at most 40");
    const TDesignPoints base = SobolPoints(n, shift);
    const std::size_t k = layout.Factors();
    TDesignPoints points(n * PointsPerRow(k), d);
    for (std::size_t j = 0; j < n; ++j) {
        const std::span<const double> a = base[j].first(d);
        const std::span<const double> b = base[j].subspan(d);
        // With 3 factors a row takes 5 points, so row 2 has A at 10, B at 11 and the cross points
        // at 12 to 14.
        const std::size_t row = j * PointsPerRow(k);
        std::ranges::copy(a, points[row + MatrixA].begin());
        std::ranges::copy(b, points[row + MatrixB].begin());
        for (std::size_t i = 0; i < k; ++i)
            CrossPoint(points[row + MatrixAB(i)], a, b, layout, i);
    }
    return points;
}

TDesignPoints SaltelliPoints(std::size_t n, const TFactorLayout& layout, std::uint64_t seed)
{
    return SaltelliPoints(n, layout, ShiftFromSeed(seed, 2 * layout.Coordinates()));
}

TSaltelliOutputs::TSaltelliOutputs(std::span<const double> outputs, std::size_t factors)
    : Values(outputs), FactorCount(factors)
{
    const std::size_t width = PointsPerRow(factors);
    // Zero factors need their own test: the width would be 2, and any even count from 4 up would
    // pass the others.
    if (factors == 0 || outputs.size() % width != 0 || outputs.size() < 2 * width)
        throw std::invalid_argument("Saltelli outputs need whole rows, at least two");
}

} // namespace zirpax::sensitivity
