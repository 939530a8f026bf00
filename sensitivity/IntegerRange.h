#pragma once

#include <cmath>
#include <stdexcept>

namespace zirpax::sensitivity {

// A unit coordinate u in [0, 1) onto the whole numbers lo..hi, each taking an equal
// share of the unit interval: lo + floor(u * (hi - lo + 1)). A u at or beyond either
// end (1.0 from a caller's rounding) is clamped into the range.
inline int UnitToInteger(double u, int lo, int hi)
{
    if (lo > hi)
        throw std::invalid_argument("an integer range needs lo <= hi");
    const double values = static_cast<double>(hi) - lo + 1;
    const double k = std::floor(u * values);
    if (!(k > 0)) // also NaN
        return lo;
    // In 64 bits: a range may hold more values than an int counts.
    return k >= values ? hi : static_cast<int>(lo + static_cast<long long>(k));
}

} // namespace zirpax::sensitivity
