#pragma once

#include "Saltelli.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zirpax::sensitivity {

// Point estimates of every factor's indices from one output of a Saltelli design:
// first order after Saltelli (2010), S_i = mean(f(B) (f(A_B^i) - f(A))) / V, and total
// order after Jansen (1999), ST_i = mean((f(A) - f(A_B^i))^2) / 2 / V, with V the
// variance (divided by 2n) of the 2n outputs of A and B.
//
// The outputs are first centred on the mean of A's and B's outputs, as SALib does: the
// first-order estimator is not shift invariant, and an outcome far from zero (a step
// count near 230) would otherwise carry needless noise into it. An output without
// variance has no indices: they are NaN.
struct TIndexEstimates
{
    std::vector<double> First; // one per factor
    std::vector<double> Total;
    double Variance = 0;
};

TIndexEstimates EstimateIndices(const TSaltelliOutputs& outputs);

struct TBootstrap
{
    std::size_t Resamples = 1000;
    std::uint64_t Seed = 0;
    double Confidence = 0.95;
};

struct TInterval
{
    double Low;
    double High;
};

struct TIndex
{
    double Value;
    TInterval Interval;
};

struct TFactorIndices
{
    TIndex First;
    TIndex Total;
};

// The point estimates with bootstrap percentile intervals: each resample draws the n
// base rows with replacement (every row brings its k + 2 outputs along) and estimates
// anew; the interval runs between the (1 - Confidence) / 2 and (1 + Confidence) / 2
// quantiles of the resamples' estimates. A resample whose A and B outputs are all equal
// has no indices and is left out; without resamples the intervals are NaN. One value
// per factor, in the layout's order.
std::vector<TFactorIndices> SobolIndices(const TSaltelliOutputs& outputs,
                                         const TBootstrap& bootstrap);

// The same for several outputs of one design, element k for output k: the same bytes
// as each alone, in a fraction of the time, as one stream of the bootstrap's draws
// serves them all. Throws std::invalid_argument unless they have as many rows and
// factors.
std::vector<std::vector<TFactorIndices>> SobolIndices(std::span<const TSaltelliOutputs> outputs,
                                                      const TBootstrap& bootstrap);

} // namespace zirpax::sensitivity
