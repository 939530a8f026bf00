#pragma once

#include "DesignPoints.h"
#include "Factors.h"
#include "SobolSequence.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace zirpax::sensitivity {

// Saltelli's scheme for first- and total-order indices of k factors over d coordinates:
// base matrices A and B of n rows each, from one Sobol' sequence in 2d coordinates (A its
// first d, B its next d), and for every factor i the cross matrix A_B^(i), which is A
// with all of factor i's coordinates taken from B.
//
// The design holds n * (k + 2) points, row by row: for each base row j the points A_j,
// B_j, A_B^(1)_j, ..., A_B^(k)_j. Why this order: the k + 2 points an estimate needs from
// one row lie together, so a contiguous part of the design (a shard) holds whole rows
// and rows can be used as they complete; and the design of n rows is the first part of
// the design of any larger n under the same seed, so a design can grow without
// replaying what was played.
inline constexpr std::size_t MatrixA = 0;
inline constexpr std::size_t MatrixB = 1;
constexpr std::size_t MatrixAB(std::size_t factor)
{
    return 2 + factor;
}
constexpr std::size_t PointsPerRow(std::size_t factors)
{
    return factors + 2;
}

// Throws std::invalid_argument when the layout has more than SobolMaxDimensions / 2
// coordinates.
TDesignPoints SaltelliPoints(std::size_t n, const TFactorLayout& layout,
                             const TDigitalShift& shift);
TDesignPoints SaltelliPoints(std::size_t n, const TFactorLayout& layout, std::uint64_t seed);

// One output value for every point of a Saltelli design, in the design's order: a view,
// the caller keeps the values alive.
class TSaltelliOutputs
{
public:
    // Throws std::invalid_argument unless there are whole rows, at least two.
    TSaltelliOutputs(std::span<const double> outputs, std::size_t factors);

    std::size_t Rows() const { return Values.size() / PointsPerRow(FactorCount); }
    std::size_t Factors() const { return FactorCount; }

    double A(std::size_t row) const { return At(row, MatrixA); }
    double B(std::size_t row) const { return At(row, MatrixB); }
    double AB(std::size_t row, std::size_t factor) const { return At(row, MatrixAB(factor)); }

private:
    double At(std::size_t row, std::size_t matrix) const
    {
        return Values[row * PointsPerRow(FactorCount) + matrix];
    }

    std::span<const double> Values;
    std::size_t FactorCount;
};

} // namespace zirpax::sensitivity
