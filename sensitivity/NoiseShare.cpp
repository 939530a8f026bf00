/*
 * Splits the spread of all values into a part within the points and a part between them. It works
 * from each point's mean and variance alone. The overload for raw values cuts them into
 * consecutive points, reduces each to that pair and leaves the arithmetic to the other overload.
 */
#include "NoiseShare.h"

#include <gsl/gsl_statistics_double.h>
#include <limits>
#include <stdexcept>
#include <vector>

namespace zirpax::sensitivity {

TReplications Replications(std::span<const double> values)
{
    return {gsl_stats_mean(values.data(), 1, values.size()),
            gsl_stats_variance(values.data(), 1, values.size())};
}

double NoiseShare(std::span<const TReplications> points, std::size_t replications)
{
    if (replications < 2 || points.empty())
        throw std::invalid_argument("a noise share needs whole points of 2 or more replications");
    const auto n = static_cast<double>(replications);
    std::vector<double> means;
    means.reserve(points.size());
    double within = 0;
    for (const TReplications& p : points) {
        means.push_back(p.Mean);
        within += p.Variance;
    }
    // The sum of squares about the grand mean: each point's about its own mean, and its
    // mean's about the grand mean once for every value.
    const double grand = gsl_stats_mean(means.data(), 1, means.size());
    double between = 0;
    for (const double mean : means)
        between += (mean - grand) * (mean - grand);
    const double count = n * static_cast<double>(points.size());
    // For the points {1, 3} and {5, 7}, within is 2 + 2 = 4 and between is 4 + 4 = 8, so total is
    // (1 * 4 + 2 * 8) / 3 = 6.67 and the share 2 / 6.67 = 0.3.
    const double total = ((n - 1) * within + n * between) / (count - 1);
    // Only now does the sum become a mean: the total above needs the undivided sum.
    within /= static_cast<double>(points.size());
    return total > 0 ? within / total : std::numeric_limits<double>::quiet_NaN();
}

double NoiseShare(std::span<const double> values, std::size_t replications)
{
    // The test for fewer than 2 comes first, so the remainder is never taken by zero.
    if (replications < 2 || values.empty() || values.size() % replications != 0)
        throw std::invalid_argument("a noise share needs whole points of 2 or more replications");
    std::vector<TReplications> points;
    for (std::size_t at = 0; at < values.size(); at += replications)
        points.push_back(Replications(values.subspan(at, replications)));
    return NoiseShare(points, replications);
}

} // namespace zirpax::sensitivity
