#pragma once

#include "runtime/Random.h"

#include <cstdint>

namespace zirpax::sensitivity {

// Every use of a seed draws from a stream of its own, so that a Latin hypercube, a Sobol'
// shift and a bootstrap given the same seed never share numbers.
enum class TStream : std::uint64_t
{
    LatinHypercube = 1,
    SobolShift = 2,
    Bootstrap = 3,
};

inline TPcg32 StreamRandom(std::uint64_t seed, TStream stream)
{
    return TPcg32(Mix64(Mix64(seed) ^ static_cast<std::uint64_t>(stream)));
}

// A uniform number in [0, 1) from one 32-bit draw.
inline double UnitDraw(TPcg32& random)
{
    return static_cast<double>(random.Next()) * 0x1p-32;
}

} // namespace zirpax::sensitivity
