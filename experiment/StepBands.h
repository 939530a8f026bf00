#pragma once

#include "Histogram.h"
#include "Run.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zirpax::experiment {

// The share of carriers and of deniers at one step over all runs: mean, 10th and 90th
// percentile, each as a fraction of the ordinary persons.
struct TBandPoint
{
    int Step = 0;
    double CarrierMean = 0, CarrierLow = 0, CarrierHigh = 0;
    double DenierMean = 0, DenierLow = 0, DenierHigh = 0;
};

// Gathers, step by step over the runs, what the plot shows. A picture has only so many
// pixels across, so long runs are sampled at no more than `maxPoints` steps (always
// including the last); memory then depends on that and the number of persons, never on
// the number of runs.
class TStepBands
{
public:
    TStepBands(int persons, int steps, int maxPoints = 500);

    void Add(std::span<const TStepCounts> steps);

    std::uint64_t Runs() const { return RunCount; }
    int Steps() const { return StepTotal; }
    std::vector<TBandPoint> Points() const;

private:
    std::uint32_t Ordinary;
    int StepTotal;
    std::uint64_t RunCount = 0;
    std::vector<int> SampledSteps; // 1-based step numbers
    std::vector<THistogram> Carriers;
    std::vector<THistogram> Deniers;
};

} // namespace zirpax::experiment
