#pragma once

#include "Experiment.h"
#include "Run.h"
#include "Statistics.h"
#include "sensitivity/IndicesOfRuns.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace zirpax::experiment {

// The sensitivity indices of a Sobol design (--design sobol:N), from its runs in any
// order. The outputs are the runs' outcomes, a step that never came (berta_step,
// half_step, peak_deniers_step) counting as steps + 1, and the shares of carriers and
// of deniers among the ordinary persons at every measured step: the cadence's steps K,
// 2K, ... and the last step (with --final the last step alone); a run that stopped
// earlier keeps its last counts. The indices are the same whether the runs' steps are
// all of them (playing) or only the steps the table kept (merge), so merge rebuilds
// them exactly.
class TSensitivity
{
public:
    explicit TSensitivity(const TExperiment& e);

    // `steps`: every step the run played, or those the cadence keeps and its last.
    void Add(std::uint64_t configuration, std::uint64_t run, const TRunOutcome& outcome,
             std::span<const TStepCounts> steps);

    // One row per output and factor, outcomes first, then the shares step by step
    // (carriers_share, deniers_share); see sensitivity::TIndicesOfRuns::Indices.
    std::vector<sensitivity::TSensitivityRow> Indices(const std::atomic<bool>* stop = nullptr,
                                                      unsigned threads = 1) const
    {
        return Estimate.Indices(stop, threads);
    }

    // The steps at which the shares are measured.
    const std::vector<int>& MeasuredSteps() const { return Measured; }

    // The memory the indices of `e` keep until the end, whatever the runs.
    static std::uint64_t KeptBytes(const TExperiment& e);

private:
    TExperiment Experiment;
    std::vector<int> Measured;
    sensitivity::TIndicesOfRuns Estimate;
    std::vector<double> Values; // one run's outputs
};

} // namespace zirpax::experiment
