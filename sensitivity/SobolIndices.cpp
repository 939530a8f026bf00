/*
 * Reduces each output of a design to terms per row, whose sums over rows, together with the row
 * count, give the indices of all factors. Point estimates sum each row once; the intervals come
 * from resampling the same terms, so the outputs are reduced only once.
 */
#include "SobolIndices.h"

#include "Bootstrap.h"
#include "RowTerms.h"

namespace zirpax::sensitivity {

namespace {

// Column t of the result adds up term t of all rows: rows {1, 2} and {3, 4} give {4, 6}. Without
// rows the sums stay zero.
std::vector<double> AllRowSums(const TRowTerms& terms)
{
    std::vector<double> sums(terms.Width());
    for (std::size_t j = 0; j < terms.Rows(); ++j)
        for (std::size_t t = 0; t < sums.size(); ++t)
            sums[t] += terms.Row(j)[t];
    return sums;
}

} // namespace

TIndexEstimates EstimateIndices(const TSaltelliOutputs& outputs)
{
    const TRowTerms terms(outputs);
    return terms.FromSums(AllRowSums(terms), terms.Rows());
}

std::vector<std::vector<TFactorIndices>> SobolIndices(std::span<const TSaltelliOutputs> outputs,
                                                      const TBootstrap& bootstrap)
{
    std::vector<TRowTerms> terms;
    terms.reserve(outputs.size());
    for (const TSaltelliOutputs& output : outputs)
        terms.emplace_back(output);
    std::vector<TResampledIndices> resampled = ResampledIndices(terms, bootstrap);
    std::vector<std::vector<TFactorIndices>> indices(outputs.size());
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        const TIndexEstimates estimate = terms[o].FromSums(AllRowSums(terms[o]), terms[o].Rows());
        // Each resampled list serves one interval only, so it can be given away.
        for (std::size_t i = 0; i < outputs[o].Factors(); ++i)
            indices[o].push_back(
                {{estimate.First[i],
                  PercentileInterval(std::move(resampled[o].First[i]), bootstrap.Confidence)},
                 {estimate.Total[i],
                  PercentileInterval(std::move(resampled[o].Total[i]), bootstrap.Confidence)}});
    }
    return indices;
}

std::vector<TFactorIndices> SobolIndices(const TSaltelliOutputs& outputs,
                                         const TBootstrap& bootstrap)
{
    // front() is an lvalue even on a temporary, so without the move the vector would be copied.
    return std::move(SobolIndices(std::span(&outputs, 1), bootstrap).front());
}

} // namespace zirpax::sensitivity
