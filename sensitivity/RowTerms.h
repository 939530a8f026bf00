#pragma once

#include "SobolIndices.h"

#include <cstddef>
#include <span>
#include <vector>

namespace zirpax::sensitivity {

// What one base row adds to the estimators' sums. The indices of any multiset of rows
// (all of them, or a bootstrap resample with repeats) follow from the sums of their
// terms, so the estimate and every resample share one formula.
//
// A row's terms, outputs centred: f(A) + f(B), f(A)^2 + f(B)^2, then for each factor
// f(B) (f(A_B^i) - f(A)), then for each factor (f(A) - f(A_B^i))^2.
class TRowTerms
{
public:
    explicit TRowTerms(const TSaltelliOutputs& outputs);

    std::size_t Rows() const { return Terms.size() / Width(); }
    std::size_t Factors() const { return FactorCount; }
    std::size_t Width() const { return 2 + 2 * FactorCount; }
    std::span<const double> Row(std::size_t row) const
    {
        return std::span<const double>(Terms).subspan(row * Width(), Width());
    }

    // The indices of `rows` rows whose terms add up to `sums`.
    TIndexEstimates FromSums(std::span<const double> sums, std::size_t rows) const;
    // The same into `first` and `total`, a value per factor; returns the variance.
    double IndicesFromSums(std::span<const double> sums, std::size_t rows, std::span<double> first,
                           std::span<double> total) const;

private:
    std::size_t FactorCount;
    std::vector<double> Terms;
};

} // namespace zirpax::sensitivity
