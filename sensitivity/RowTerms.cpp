/*
 * Reduces Saltelli outputs to additive terms per base row, then turns sums of such terms back into
 * Sobol' indices. The constructor centres every output on one mean taken over the whole design and
 * stores the rows one after another. The index methods read only column sums and a row count, so
 * they depend on the column order the constructor wrote.
 */
#include "RowTerms.h"

#include <limits>

namespace zirpax::sensitivity {

namespace {

double CentreOf(const TSaltelliOutputs& outputs)
{
    double sum = 0;
    for (std::size_t j = 0; j < outputs.Rows(); ++j)
        sum += outputs.A(j) + outputs.B(j);
    return sum / static_cast<double>(2 * outputs.Rows());
}

} // namespace

TRowTerms::TRowTerms(const TSaltelliOutputs& outputs) : FactorCount(outputs.Factors())
{
    const double centre = CentreOf(outputs);
    Terms.reserve(outputs.Rows() * Width());
    for (std::size_t j = 0; j < outputs.Rows(); ++j) {
        const double a = outputs.A(j) - centre;
        const double b = outputs.B(j) - centre;
        // The order of these pushes fixes the offsets IndicesFromSums reads: with 3 factors,
        // first-order terms start at 2 and total-order terms at 5.
        Terms.push_back(a + b);
        Terms.push_back(a * a + b * b);
        for (std::size_t i = 0; i < FactorCount; ++i)
            Terms.push_back(b * (outputs.AB(j, i) - centre - a));
        for (std::size_t i = 0; i < FactorCount; ++i) {
            const double d = a - (outputs.AB(j, i) - centre);
            Terms.push_back(d * d);
        }
    }
}

TIndexEstimates TRowTerms::FromSums(std::span<const double> sums, std::size_t rows) const
{
    TIndexEstimates e{std::vector<double>(FactorCount), std::vector<double>(FactorCount), 0};
    e.Variance = IndicesFromSums(sums, rows, e.First, e.Total);
    return e;
}

double TRowTerms::IndicesFromSums(std::span<const double> sums, std::size_t rows,
                                  std::span<double> first, std::span<double> total) const
{
    const double n = static_cast<double>(rows);
    // Each row adds two values, hence 2n. A resample's mean is rarely zero, because the centre
    // belongs to the full design.
    const double mean = sums[0] / (2 * n);
    const double meanSquare = sums[1] / (2 * n);
    const double variance = meanSquare - mean * mean;
    // Equal outputs have no variance to share out, but their mean's rounding can leave
    // a residue of a few ulps of the mean square.
    const bool varies = variance > 1e-12 * meanSquare;
    // A NaN scale makes every index NaN, while the variance is still returned.
    const double scale = varies ? 1 / variance : std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < FactorCount; ++i) {
        first[i] = sums[2 + i] / n * scale;
        total[i] = sums[2 + FactorCount + i] / n / 2 * scale;
    }
    return variance;
}

} // namespace zirpax::sensitivity
