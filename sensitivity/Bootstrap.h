#pragma once

#include "RowTerms.h"
#include "SobolIndices.h"

#include <span>
#include <vector>

namespace zirpax::sensitivity {

// Every resample's indices of one output: First[i][b] is factor i's first-order index in
// resample b, Total[i][b] its total-order one (NaN where the resample has no variance).
struct TResampledIndices
{
    std::vector<std::vector<double>> First;
    std::vector<std::vector<double>> Total;
};

// The indices of bootstrap.Resamples resamples of the base rows of each output. Resample
// after resample, each takes n draws from 0..n-1 (the rows, with replacement) from the
// seed's bootstrap stream, so the intervals are a pure function of the outputs and the
// seed. The draws are the same for every output of a design, so one stream serves them
// all; each output's sums still add its rows in the order of the draws, so its indices
// are the same bytes whichever outputs it is taken with. Every output has as many rows
// and factors.
std::vector<TResampledIndices> ResampledIndices(std::span<const TRowTerms> outputs,
                                                const TBootstrap& bootstrap);

// The interval between the (1 - confidence) / 2 and (1 + confidence) / 2 quantiles of
// the values that are numbers (GSL's quantile of sorted data: linear between order
// statistics); NaN at both ends when none is.
TInterval PercentileInterval(std::vector<double> values, double confidence);

} // namespace zirpax::sensitivity
