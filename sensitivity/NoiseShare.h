#pragma once

#include <cstddef>
#include <span>

namespace zirpax::sensitivity {

// The share of an outcome's variance that comes from the runs' randomness alone: the
// mean over the design points of the variance among one point's replications, over
// the variance of all values. `values` holds `replications` values per point, point
// after point. Both variances divide by count - 1 (unbiased), so when the points barely
// differ the share is near 1 and may exceed it a little by chance; it is NaN when all
// values are equal. Throws std::invalid_argument for fewer than 2 replications or a
// count of values that is not a whole number of points.
double NoiseShare(std::span<const double> values, std::size_t replications);

} // namespace zirpax::sensitivity
