#pragma once

#include "DesignPoints.h"
#include "Factors.h"

#include <cstddef>
#include <cstdint>

namespace zirpax::sensitivity {

enum class TDesignKind
{
    LatinHypercube, // N points, one in every stratum of every coordinate
    Sobol,          // N base rows of Saltelli's scheme: N * (factors + 2) points
};

struct TDesign
{
    TDesignKind Kind;
    std::size_t N;

    friend bool operator==(const TDesign&, const TDesign&) = default;
};

// How many points the design has, known without making them (for sharding).
std::size_t PointCount(const TDesign& design, const TFactorLayout& layout);

// The design's points over all coordinates of the layout: a pure function of the
// design, the layout and the seed.
TDesignPoints DesignPoints(const TDesign& design, const TFactorLayout& layout, std::uint64_t seed);

} // namespace zirpax::sensitivity
