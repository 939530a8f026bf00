/*
 * Estimates each factor's indices and puts a bootstrap interval around them. The row terms are
 * computed once and serve both the point estimate and the resamples. Results are then gathered
 * factor by factor, so estimate and resamples must hold the factors in the same order.
 */
#include "SobolIndices.h"

#include "Bootstrap.h"
#include "RowTerms.h"

namespace zirpax::sensitivity {

namespace {

// Adds the rows column by column, each row once, so the result is laid out like a single row, as
// FromSums expects.
std::vector<double> AllRowSums(const TRowTerms& terms)
{
    std::vector<double> sums(terms.Width());
    for (std::size_t j = 0; j < terms.Rows(); ++j)
        for (std::size_t t = 0; t < sums.size(); ++t)
            sums[t] += terms.Row(j)[t];
    return sums;
}

// One index of one factor across all resamples; `pick` chooses first or total order.
template <class Pick>
TInterval IntervalOf(const std::vector<TIndexEstimates>& resamples, Pick pick, double confidence)
{
    std::vector<double> values;
    values.reserve(resamples.size());
    for (const TIndexEstimates& e : resamples)
        values.push_back(pick(e));
    return PercentileInterval(std::move(values), confidence);
}

} // namespace

TIndexEstimates EstimateIndices(const TSaltelliOutputs& outputs)
{
    const TRowTerms terms(outputs);
    return terms.FromSums(AllRowSums(terms), terms.Rows());
}

std::vector<TFactorIndices> SobolIndices(const TSaltelliOutputs& outputs,
                                         const TBootstrap& bootstrap)
{
    const TRowTerms terms(outputs);
    const TIndexEstimates estimate = terms.FromSums(AllRowSums(terms), terms.Rows());
    // Drawn once, outside the loop: the intervals of all factors and of both orders rest on the
    // same resamples.
    const std::vector<TIndexEstimates> resamples = BootstrapEstimates(terms, bootstrap);
    std::vector<TFactorIndices> indices;
    for (std::size_t i = 0; i < outputs.Factors(); ++i) {
        // The index is captured by value, and the reference to an estimate lasts only for the
        // call.
        const auto first = [i](const TIndexEstimates& e) { return e.First[i]; };
        const auto total = [i](const TIndexEstimates& e) { return e.Total[i]; };
        indices.push_back(
            {{estimate.First[i], IntervalOf(resamples, first, bootstrap.Confidence)},
             {estimate.Total[i], IntervalOf(resamples, total, bootstrap.Confidence)}});
    }
    return indices;
}

} // namespace zirpax::sensitivity
