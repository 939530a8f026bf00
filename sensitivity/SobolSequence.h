#pragma once

#include "DesignPoints.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zirpax::sensitivity {

// GSL's Sobol' sequence has direction numbers for at most this many coordinates.
inline constexpr std::size_t SobolMaxDimensions = 40;

// A digital shift: one 32-bit word per coordinate, XOR-ed into the binary fraction of
// that coordinate of every point. It moves the whole sequence at once and keeps its
// structure (each elementary box of the sequence maps onto another one whole), so
// shifted designs of different seeds are equally good and differ in every point.
using TDigitalShift = std::vector<std::uint32_t>;

// The shift of a seed: coordinate c's word is the c-th 32-bit draw of the seed's
// stream for Sobol' shifts.
TDigitalShift ShiftFromSeed(std::uint64_t seed, std::size_t dimensions);

// The first n points of GSL's Sobol' sequence (gsl_qrng_sobol) in shift.size()
// coordinates, shifted. A zero shift gives exactly GSL's points. GSL starts at the
// point after the origin, so its first 2^m points are not quite a balanced net and a
// power of two is no better an n than any other here. Throws std::invalid_argument for no
// coordinates or more than SobolMaxDimensions.
TDesignPoints SobolPoints(std::size_t n, const TDigitalShift& shift);

} // namespace zirpax::sensitivity
