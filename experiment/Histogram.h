#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zirpax::experiment {

// How often each whole number 0..MaxValue occurred. Every figure the tool summarises is
// such a number (a count of persons, a step), so a histogram gives exact means and
// percentiles in memory that grows with the range, not with the number of runs.
class THistogram
{
public:
    explicit THistogram(std::uint32_t maxValue = 0) : Bins(std::size_t{maxValue} + 1, 0) {}

    void Add(std::uint32_t value);

    std::uint64_t Count() const { return Total; }
    std::uint32_t MaxValue() const { return static_cast<std::uint32_t>(Bins.size() - 1); }

    // Both need at least one value.
    double Mean() const;
    // The p-quantile (0 <= p <= 1), interpolated linearly between the two nearest order
    // statistics (the common "type 7" definition, as in spreadsheets and NumPy).
    double Quantile(double p) const;
    // The same p-quantile among `total` values, the Count() held here and the rest
    // later than any of them (runs that never reached Berta); none when it lies among
    // the later ones. Needs total >= Count() and total > 0.
    std::optional<double> QuantileAmong(double p, std::uint64_t total) const;

private:
    // The value of rank `rank` (0-based) in sorted order.
    std::uint32_t ValueOfRank(std::uint64_t rank) const;

    std::vector<std::uint32_t> Bins;
    std::uint64_t Total = 0;
    std::uint64_t Sum = 0;
};

} // namespace zirpax::experiment
