#pragma once

#include "RowTerms.h"
#include "SobolIndices.h"

#include <vector>

namespace zirpax::sensitivity {

// The estimates of bootstrap.Resamples resamples of the base rows. Resample after
// resample, each takes n draws from 0..n-1 (the rows, with replacement) from the seed's
// bootstrap stream, so the intervals are a pure function of the outputs and the seed.
std::vector<TIndexEstimates> BootstrapEstimates(const TRowTerms& terms,
                                                const TBootstrap& bootstrap);

// The interval between the (1 - confidence) / 2 and (1 + confidence) / 2 quantiles of
// the values that are numbers (GSL's quantile of sorted data: linear between order
// statistics); NaN at both ends when none is.
TInterval PercentileInterval(std::vector<double> values, double confidence);

} // namespace zirpax::sensitivity
