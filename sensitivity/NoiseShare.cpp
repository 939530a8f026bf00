#include "NoiseShare.h"

#include <gsl/gsl_statistics_double.h>
#include <limits>
#include <stdexcept>

namespace zirpax::sensitivity {

namespace {

double Variance(std::span<const double> values)
{
    return gsl_stats_variance(values.data(), 1, values.size());
}

} // namespace

double NoiseShare(std::span<const double> values, std::size_t replications)
{
    if (replications < 2 || values.empty() || values.size() % replications != 0)
        throw std::invalid_argument("a noise share needs whole points of 2 or more replications");
    const std::size_t points = values.size() / replications;
    double within = 0;
    for (std::size_t p = 0; p < points; ++p)
        within += Variance(values.subspan(p * replications, replications));
    within /= static_cast<double>(points);
    const double total = Variance(values);
    return total > 0 ? within / total : std::numeric_limits<double>::quiet_NaN();
}

} // namespace zirpax::sensitivity
