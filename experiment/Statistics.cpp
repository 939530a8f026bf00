/*
 * Reduces a run's step counts to one outcome and gathers outcomes into a histogram per column.
 * OutcomeOf makes the outcome and OutcomeValues lays it out in column order. From there
 * OutcomeNumbers fills the gaps with a late step, while TOutcomeStatistics leaves them out.
 */
#include "Statistics.h"

namespace zirpax::experiment {

TRunOutcome OutcomeOf(std::span<const TStepCounts> steps, std::span<const TStopCondition> stopWhen)
{
    TRunOutcome outcome;
    if (steps.empty())
        return outcome;
    // Every step holds all the ordinary persons, so the first tells how many there are.
    const TStepCounts& first = steps.front();
    // Widening the first term makes the whole sum 64-bit.
    const std::uint64_t ordinary =
        std::uint64_t{first.Carriers} + first.Deniers + first.Passive + first.Untouched;
    TStopTest stopTest(stopWhen, static_cast<std::uint32_t>(ordinary));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TStepCounts& counts = steps[i];
        const auto step = static_cast<std::uint32_t>(i + 1);
        if (counts.BertaReached && !outcome.BertaStep)
            outcome.BertaStep = step;
        // Doubling avoids a rounded half: of 9 persons 5 are enough, of 10 it takes 6.
        if (2 * std::uint64_t{counts.Carriers} > ordinary && !outcome.HalfStep)
            outcome.HalfStep = step;
        // Strictly greater, so a later equal peak keeps the earlier step, and a run without
        // deniers gets no peak step.
        if (counts.Deniers > outcome.PeakDeniers) {
            outcome.PeakDeniers = counts.Deniers;
            outcome.PeakDeniersStep = step;
        }
        // Overwritten at each step, so what remains is the answer for the last one.
        outcome.Stopped = stopTest.Holds(counts);
    }
    outcome.Final = steps.back();
    outcome.LastStep = static_cast<std::uint32_t>(steps.size());
    outcome.DenialMajority = 2 * std::uint64_t{outcome.Final.Deniers} > ordinary;
    return outcome;
}

std::array<std::optional<std::uint32_t>, OutcomeColumns.size()>
OutcomeValues(const TRunOutcome& outcome)
{
    const TStepCounts& f = outcome.Final;
    // The order must match OutcomeColumns, since callers pair the two by index; the flags become 0
    // or 1.
    return {outcome.BertaStep,
            f.Carriers,
            f.Deniers,
            f.Passive,
            f.Untouched,
            outcome.LastStep,
            outcome.Stopped,
            outcome.HalfStep,
            outcome.PeakDeniers,
            outcome.PeakDeniersStep,
            outcome.DenialMajority};
}

std::array<double, OutcomeColumns.size()> OutcomeNumbers(const TRunOutcome& outcome, int steps)
{
    const auto values = OutcomeValues(outcome);
    std::array<double, OutcomeColumns.size()> numbers{};
    // In a run of 60 steps a missing value becomes 61.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = values[i] ? *values[i] : steps + 1.0;
    return numbers;
}

TOutcomeStatistics::TOutcomeStatistics(int persons, int steps)
{
    const auto ordinary = static_cast<std::uint32_t>(OrdinaryCount(persons));
    const auto last = static_cast<std::uint32_t>(steps);
    // The range of each column, in the order of OutcomeColumns.
    const std::array<std::uint32_t, OutcomeColumns.size()> ranges{
        last, ordinary, ordinary, ordinary, ordinary, last, 1, last, ordinary, last, 1};
    // A histogram refuses values above its range, so outcomes added later must come from runs with
    // no more persons or steps than given here.
    for (std::size_t i = 0; i < Columns.size(); ++i)
        Columns[i] = THistogram(ranges[i]);
}

// A missing value is skipped, so a column such as berta_step can count fewer values than Runs(),
// which reads the always present carriers.
void TOutcomeStatistics::Add(const TRunOutcome& outcome)
{
    const auto values = OutcomeValues(outcome);
    for (std::size_t i = 0; i < Columns.size(); ++i)
        if (values[i])
            Columns[i].Add(*values[i]);
}

} // namespace zirpax::experiment
