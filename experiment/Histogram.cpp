/*
 * Counts whole numbers in one bin per value and answers means and quantiles from the bins alone.
 * Add keeps the count and sum in step with the bins, so Mean needs no pass over them. Both
 * quantile methods turn p into a fractional 0-based rank and interpolate between the values
 * ValueOfRank finds there.
 */
#include "Histogram.h"

#include <cassert>
#include <cmath>
#include <stdexcept>

namespace zirpax::experiment {

void THistogram::Add(std::uint32_t value)
{
    // Checked before anything changes, so a refused value leaves the counts as they were.
    if (value >= Bins.size())
        throw std::out_of_range("histogram value beyond its range");
    ++Bins[value];
    ++Total;
    Sum += value;
}

double THistogram::Mean() const
{
    assert(Total > 0);
    return static_cast<double>(Sum) / static_cast<double>(Total);
}

double THistogram::Quantile(double p) const
{
    assert(Total > 0 && p >= 0.0 && p <= 1.0);
    const double h = static_cast<double>(Total - 1) * p;
    const auto low = static_cast<std::uint64_t>(std::floor(h));
    const double fraction = h - static_cast<double>(low);
    const double lowValue = ValueOfRank(low);
    // At p = 1 the rank is the last one, and returning here avoids asking for the rank after it.
    if (fraction == 0.0)
        return lowValue;
    const double highValue = ValueOfRank(low + 1);
    return lowValue + fraction * (highValue - lowValue);
}

std::optional<double> THistogram::QuantileAmong(double p, std::uint64_t total) const
{
    assert(total > 0 && total >= Total && p >= 0.0 && p <= 1.0);
    // With 3 of 5 values held, p = 0.5 needs rank 2, which is held; p = 0.75 needs rank 3, which
    // gives none.
    const double h = static_cast<double>(total - 1) * p;
    const auto low = static_cast<std::uint64_t>(std::floor(h));
    const double fraction = h - static_cast<double>(low);
    // Both order statistics the interpolation needs must be among the values held.
    if (low >= Total || (fraction > 0.0 && low + 1 >= Total))
        return std::nullopt;
    const double lowValue = ValueOfRank(low);
    if (fraction == 0.0)
        return lowValue;
    return lowValue + fraction * (ValueOfRank(low + 1) - lowValue);
}

std::uint32_t THistogram::ValueOfRank(std::uint64_t rank) const
{
    std::uint64_t seen = 0;
    // The first bin whose running count passes the rank holds it: bins 0, 2, 1 put ranks 0 and 1
    // at value 1.
    for (std::size_t v = 0; v < Bins.size(); ++v) {
        seen += Bins[v];
        if (rank < seen)
            return static_cast<std::uint32_t>(v);
    }
    assert(false && "rank beyond the count");
    return MaxValue();
}

} // namespace zirpax::experiment
