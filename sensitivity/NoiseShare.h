#pragma once

#include <cstddef>
#include <span>

namespace zirpax::sensitivity {

// One design point's replications: the mean of their values and their variance
// (divided by count - 1).
struct TReplications
{
    double Mean;
    double Variance;
};

// The replications of one point, from their values.
TReplications Replications(std::span<const double> values);

// The share of an outcome's variance that comes from the runs' randomness alone: the
// mean over the design points of the variance among one point's replications, over
// the variance of all values. Each point has `replications` values; their variance is
// made from each point's mean and variance, so a caller need not keep every value.
// Both variances divide by count - 1 (unbiased), so when the points barely differ the
// share is near 1 and may exceed it a little by chance; it is NaN when all values are
// equal. Throws std::invalid_argument for fewer than 2 replications or no points.
double NoiseShare(std::span<const TReplications> points, std::size_t replications);

// The same from all values, `replications` per point, point after point. Throws
// std::invalid_argument also for a count of values that is not a whole number of points.
double NoiseShare(std::span<const double> values, std::size_t replications);

} // namespace zirpax::sensitivity
