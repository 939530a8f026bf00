/*
 * Selects the sampling scheme by the design's kind; both functions must branch alike, or
 * PointCount would disagree with the points DesignPoints makes.
 */
#include "Design.h"

#include "LatinHypercube.h"
#include "Saltelli.h"

namespace zirpax::sensitivity {

std::size_t PointCount(const TDesign& design, const TFactorLayout& layout)
{
    // Three factors and N = 100 give 500 points.
    if (design.Kind == TDesignKind::Sobol)
        return design.N * PointsPerRow(layout.Factors());
    return design.N;
}

TDesignPoints DesignPoints(const TDesign& design, const TFactorLayout& layout, std::uint64_t seed)
{
    if (design.Kind == TDesignKind::Sobol)
        return SaltelliPoints(design.N, layout, seed);
    return LatinHypercube(design.N, layout.Coordinates(), seed);
}

} // namespace zirpax::sensitivity
