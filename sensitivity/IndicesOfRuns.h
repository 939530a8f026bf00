#pragma once

#include "Factors.h"
#include "NoiseShare.h"
#include "SobolIndices.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zirpax::sensitivity {

// An output of a design's runs: its name and, for a value measured at a step, the step.
struct TOutputName
{
    std::string Name;
    std::optional<int> Step;
};

// The indices of one factor for one output.
struct TSensitivityRow
{
    std::string Output;
    std::optional<int> Step;
    std::string Factor; // as the design names it
    TFactorIndices Indices;
    double NoiseShare = 0; // NaN with fewer than 2 runs
};

// The sensitivity indices of a Saltelli design's outputs from its runs, taken in any
// order: each point's output is the mean over its runs (SobolIndices, with bootstrap
// intervals from the seed), and the share of its variance from the runs' noise comes
// from each point's mean and variance over them (NoiseShare). A point's runs are held
// only until they are all in, so memory grows with the points, not with the runs.
class TIndicesOfRuns
{
public:
    TIndicesOfRuns(std::vector<TOutputName> outputs, std::vector<TFactor> factors,
                   std::uint64_t points, std::uint64_t runs, std::uint64_t seed);

    // Run `run` of point `point`: a value per output, in their order.
    void Add(std::uint64_t point, std::uint64_t run, std::span<const double> values);

    // One row per output and factor, in the outputs' order. The bootstrap makes this
    // the costly part: compute it once. It can take minutes for a large design, so once
    // `stop` is set it gives up between two outputs and returns the rows so far. The
    // outputs are shared out among `threads` threads; the rows do not depend on their
    // number. Throws std::logic_error while a point's runs are not all in.
    std::vector<TSensitivityRow> Indices(const std::atomic<bool>* stop = nullptr,
                                         unsigned threads = 1) const;

    // The memory kept until the end, whatever the runs: three numbers per point and
    // output.
    static std::uint64_t KeptBytes(std::uint64_t points, std::size_t outputs);

private:
    // The runs of a point still being filled: output o of run r at [o * runs + r].
    struct TPending
    {
        std::vector<double> Values;
        std::uint64_t Added = 0;
    };
    // Once its runs are all in, a point keeps only what the estimators take of it.
    void Complete(std::uint64_t point, const std::vector<double>& values);

    std::vector<TOutputName> Outputs;
    std::vector<TFactor> Factors;
    std::uint64_t Points;
    std::uint64_t Runs;
    std::uint64_t Seed;
    std::unordered_map<std::uint64_t, TPending> Pending;
    // Output o of point p: the mean of its runs, and their mean and variance for the
    // noise share, at [o][p].
    std::vector<std::vector<double>> Means;
    std::vector<std::vector<TReplications>> Replications;
    std::uint64_t Completed = 0;
};

} // namespace zirpax::sensitivity
