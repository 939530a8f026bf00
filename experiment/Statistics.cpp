#include "Statistics.h"

namespace zirpax::experiment {

TRunOutcome OutcomeOf(std::span<const TStepCounts> steps)
{
    TRunOutcome outcome;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].BertaReached) {
            outcome.BertaStep = static_cast<std::uint32_t>(i + 1);
            break;
        }
    }
    if (!steps.empty())
        outcome.Final = steps.back();
    return outcome;
}

TOutcomeStatistics::TOutcomeStatistics(int persons, int steps)
{
    const auto ordinary = static_cast<std::uint32_t>(OrdinaryCount(persons));
    Columns[BertaStep] = THistogram(static_cast<std::uint32_t>(steps));
    for (std::size_t i = 1; i < Columns.size(); ++i)
        Columns[i] = THistogram(ordinary);
}

void TOutcomeStatistics::Add(const TRunOutcome& outcome)
{
    if (outcome.BertaStep)
        Columns[BertaStep].Add(*outcome.BertaStep);
    Columns[1].Add(outcome.Final.Carriers);
    Columns[2].Add(outcome.Final.Deniers);
    Columns[3].Add(outcome.Final.Passive);
    Columns[4].Add(outcome.Final.Untouched);
}

} // namespace zirpax::experiment
