/*
 * Turns each finished run into one row of numbers, the outcome columns followed by a carriers and
 * a deniers share per measured step, and hands that row to the index estimator. The list of
 * measured steps is fixed at construction and sets the output names, the row's length and the slot
 * of each share, so all of these must keep one order. The row is a single buffer that each Add
 * overwrites, so calls on one object must not overlap.
 */
#include "Sensitivity.h"

#include <algorithm>

namespace zirpax::experiment {

namespace {

constexpr std::size_t Outcomes = OutcomeColumns.size();

// The cadence's steps K, 2K, ... and the last; with --final the last alone.
std::vector<int> MeasuredStepsOf(const TExperiment& e)
{
    std::vector<int> measured;
    if (!e.Measure.Final)
        for (int step = e.Measure.Every; step < e.Steps; step += e.Measure.Every)
            measured.push_back(step);
    // The loop stops short of the last step, so it is never listed twice: K = 10 gives 10, 20, 30
    // for 30 steps and 10, 20, 25 for 25.
    measured.push_back(e.Steps);
    return measured;
}

std::vector<sensitivity::TOutputName> OutputsOf(const std::vector<int>& measured)
{
    std::vector<sensitivity::TOutputName> outputs;
    for (std::string_view column : OutcomeColumns)
        outputs.push_back({std::string(column), std::nullopt});
    for (const int step : measured) {
        outputs.push_back({"carriers_share", step});
        outputs.push_back({"deniers_share", step});
    }
    return outputs;
}

} // namespace

// Estimate is built from Measured, so Measured must stay declared before it in the class.
TSensitivity::TSensitivity(const TExperiment& e)
    : Experiment(e), Measured(MeasuredStepsOf(e)),
      Estimate(OutputsOf(Measured), e.Factors(), e.Configurations(), e.Runs, e.Seed),
      Values(Outcomes + 2 * Measured.size())
{
}

void TSensitivity::Add(std::uint64_t configuration, std::uint64_t run, const TRunOutcome& outcome,
                       std::span<const TStepCounts> steps)
{
    const auto numbers = OutcomeNumbers(outcome, Experiment.Steps);
    std::copy(numbers.begin(), numbers.end(), Values.begin());
    const int ordinary = OrdinaryCount(Experiment.Configuration(configuration).Start.PersonCount);
    // All steps, or the kept ones: step s is at index s - 1, or at the index of the
    // cadence's s; beyond the last step played, the last counts.
    const bool all = steps.size() == outcome.LastStep;
    // Needs at least one step: with none, the subtraction would wrap round.
    const std::size_t last = steps.size() - 1;
    for (std::size_t m = 0; m < Measured.size(); ++m) {
        const auto step = static_cast<std::uint32_t>(Measured[m]);
        // With K = 10, a run that stopped at step 17 has kept steps 10 and 17. Measured step 10 is
        // then at index 0, or at 9 when all steps are given, and measured step 20 takes the last
        // entry.
        const std::size_t index = step >= outcome.LastStep ? last : all ? step - 1 : m;
        const TStepCounts& counts = steps[index];
        // Without ordinary persons both shares are 0, which avoids a division by zero.
        Values[Outcomes + 2 * m] = ordinary ? double(counts.Carriers) / ordinary : 0.0;
        Values[Outcomes + 2 * m + 1] = ordinary ? double(counts.Deniers) / ordinary : 0.0;
    }
    Estimate.Add(configuration, run, Values);
}

std::uint64_t TSensitivity::KeptBytes(const TExperiment& e)
{
    return sensitivity::TIndicesOfRuns::KeptBytes(e.Configurations(),
                                                  Outcomes + 2 * MeasuredStepsOf(e).size());
}

} // namespace zirpax::experiment
