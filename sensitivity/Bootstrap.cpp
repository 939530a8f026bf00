/*
 * Estimates how much the indices vary by recomputing them from randomly redrawn rows, and reduces
 * a list of values to a percentile interval. BootstrapEstimates passes one generator through every
 * Resample call, so each resample continues the random sequence where the last one stopped.
 * PercentileInterval works on its own copy of the values, which it filters and sorts.
 */
#include "Bootstrap.h"

#include "Streams.h"

#include <algorithm>
#include <cmath>
#include <gsl/gsl_statistics_double.h>
#include <limits>
#include <stdexcept>

namespace zirpax::sensitivity {

namespace {

TIndexEstimates Resample(const TRowTerms& terms, TPcg32& random)
{
    const std::size_t n = terms.Rows();
    std::vector<double> sums(terms.Width());
    for (std::size_t draw = 0; draw < n; ++draw) {
        // A row drawn twice is added twice, and others may be missing.
        const std::span<const double> row = terms.Row(random.Random(static_cast<std::uint32_t>(n)));
        std::transform(sums.begin(), sums.end(), row.begin(), sums.begin(), std::plus<>());
    }
    return terms.FromSums(sums, n);
}

} // namespace

std::vector<TIndexEstimates> BootstrapEstimates(const TRowTerms& terms, const TBootstrap& bootstrap)
{
    // Resample narrows the row count to 32 bits; a larger count would wrap and leave rows undrawn.
    if (terms.Rows() > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("a bootstrap draws rows with 32-bit draws");
    TPcg32 random = StreamRandom(bootstrap.Seed, TStream::Bootstrap);
    std::vector<TIndexEstimates> estimates;
    estimates.reserve(bootstrap.Resamples);
    for (std::size_t b = 0; b < bootstrap.Resamples; ++b)
        estimates.push_back(Resample(terms, random));
    return estimates;
}

TInterval PercentileInterval(std::vector<double> values, double confidence)
{
    // Negated so that a NaN confidence is refused too.
    if (!(confidence > 0 && confidence < 1))
        throw std::invalid_argument("a confidence lies between 0 and 1");
    // Must precede the sort, since NaN breaks the ordering it relies on.
    std::erase_if(values, [](double v) { return std::isnan(v); });
    if (values.empty())
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    std::ranges::sort(values);
    const auto quantile = [&](double f) {
        return gsl_stats_quantile_from_sorted_data(values.data(), 1, values.size(), f);
    };
    // A confidence of 0.95 asks for the quantiles 0.025 and 0.975.
    return {quantile((1 - confidence) / 2), quantile((1 + confidence) / 2)};
}

} // namespace zirpax::sensitivity
