#pragma once

#include "experiment/Experiment.h"
#include "experiment/Run.h"
#include "experiment/Statistics.h"
#include "sensitivity/NoiseShare.h"
#include "sensitivity/SobolIndices.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zirpax::tables {

// The indices of one factor for one output: an outcome, or a share at a measured step.
struct TSensitivityRow
{
    std::string Output;      // an outcome's column, or carriers_share / deniers_share
    std::optional<int> Step; // the measured step of a share
    std::string Factor;      // as the design names it: persons, anton, berta
    sensitivity::TFactorIndices Indices;
    double NoiseShare = 0; // NaN with fewer than 2 runs
};

// The sensitivity indices of a Sobol design (--design sobol:N), from its runs in any
// order. The outputs are the runs' outcomes, a step that never came (berta_step,
// half_step, peak_deniers_step) counting as steps + 1, and the shares of carriers and
// of deniers among the ordinary persons at every measured step: the cadence's steps K,
// 2K, ... and the last step (with --final the last step alone); a run that stopped
// earlier keeps its last counts. Each design point's output is the mean over its runs;
// a point's runs are kept only until they are all in, so memory grows with the points,
// not with the runs.
// The table is the same whether the runs' steps are all of them (playing) or only the
// steps the table kept (merge), so merge rebuilds it byte for byte.
class TSensitivity
{
public:
    explicit TSensitivity(const experiment::TExperiment& e);

    // `steps`: every step the run played, or those the cadence keeps and its last.
    void Add(std::uint64_t configuration, std::uint64_t run, const experiment::TRunOutcome& outcome,
             std::span<const experiment::TStepCounts> steps);

    // One row per output and factor, outcomes first, then the shares step by step. The
    // bootstrap makes this the costly part: compute it once and hand it to every output.
    // It can take minutes for a large design, so once `stop` is set it gives up between
    // two outputs and returns the rows so far, which are not to be written.
    std::vector<TSensitivityRow> Indices(const std::atomic<bool>* stop = nullptr) const;

    // The header and `rows` as text:
    // output,step,factor,first,first_low,first_high,total,total_low,total_high,noise_share.
    static std::string Rows(std::span<const TSensitivityRow> rows);
    std::string Rows() const { return Rows(Indices()); }

    // The steps at which the shares are measured.
    const std::vector<int>& MeasuredSteps() const { return Measured; }

    // The memory the indices of `e` keep until the end, whatever the runs: three numbers
    // per point and output.
    static std::uint64_t KeptBytes(const experiment::TExperiment& e);

private:
    // The runs of a point still being filled: output o of run r at [o * runs + r].
    struct TPending
    {
        std::vector<double> Values;
        std::uint64_t Added = 0;
    };
    // Once its runs are all in, a point keeps only what the estimators take of it.
    void Complete(std::uint64_t point, const std::vector<double>& values);

    experiment::TExperiment Experiment;
    std::vector<int> Measured;
    std::size_t Outputs;
    std::unordered_map<std::uint64_t, TPending> Pending;
    // Output o of point p: the mean of its runs, and their mean and variance for the
    // noise share, at [o][p].
    std::vector<std::vector<double>> Means;
    std::vector<std::vector<sensitivity::TReplications>> Replications;
    std::uint64_t Completed = 0;
};

inline constexpr std::string_view SensitivityHeader =
    "output,step,factor,first,first_low,first_high,total,total_low,total_high,noise_share\n";

} // namespace zirpax::tables
