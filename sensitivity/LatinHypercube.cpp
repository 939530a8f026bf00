#include "LatinHypercube.h"

#include "Streams.h"

#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zirpax::sensitivity {

namespace {

// Written out rather than std::shuffle, whose order of draws the standard leaves open:
// a design must be the same with every standard library.
std::vector<std::size_t> ShuffledStrata(std::size_t n, TPcg32& random)
{
    std::vector<std::size_t> strata(n);
    std::iota(strata.begin(), strata.end(), std::size_t{0});
    for (std::size_t i = n; i-- > 1;)
        std::swap(strata[i], strata[random.Random(static_cast<std::uint32_t>(i + 1))]);
    return strata;
}

} // namespace

TDesignPoints LatinHypercube(std::size_t n, std::size_t dimensions, std::uint64_t seed)
{
    // A 32-bit jitter keeps (stratum + jitter) / n inside its stratum after rounding
    // only while n stays far below 2^32; 2^20 leaves a wide margin.
    if (n > MaxLatinHypercubePoints)
        throw std::invalid_argument("a Latin hypercube holds at most 2^20 points");
    TDesignPoints points(n, dimensions);
    TPcg32 random = StreamRandom(seed, TStream::LatinHypercube);
    for (std::size_t c = 0; c < dimensions; ++c) {
        const std::vector<std::size_t> strata = ShuffledStrata(n, random);
        for (std::size_t p = 0; p < n; ++p)
            points[p][c] =
                (static_cast<double>(strata[p]) + UnitDraw(random)) / static_cast<double>(n);
    }
    return points;
}

} // namespace zirpax::sensitivity
