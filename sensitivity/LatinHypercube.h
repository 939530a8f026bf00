#pragma once

#include "DesignPoints.h"

#include <cstddef>
#include <cstdint>

namespace zirpax::sensitivity {

// A Latin hypercube of n points in `dimensions` coordinates: in every coordinate each of
// the n strata [k/n, (k+1)/n) holds exactly one point, at a random place inside it.
//
// The numbers come from one PCG32 seeded from `seed`, taken in this order: for each
// coordinate in turn, first a shuffle of the strata 0..n-1 (Fisher-Yates from the last
// place down, place i swapped with a draw from 0..i), then one 32-bit jitter for each
// point in order. Point p's coordinate is (stratum of p + jitter) / n.
//
// Throws std::invalid_argument for more than MaxLatinHypercubePoints points.
inline constexpr std::size_t MaxLatinHypercubePoints = std::size_t{1} << 20;
TDesignPoints LatinHypercube(std::size_t n, std::size_t dimensions, std::uint64_t seed);

} // namespace zirpax::sensitivity
