#include "RunChecks.h"

#include "LineSource.h"

#include <algorithm>

namespace zirpax::tables {

using experiment::TExperiment;

// What the model keeps in every run, checked against a row and the one before it:
// the flag never falls, a denier needs the rumour to have reached Berta, and once it
// has, every cell with more deniers than carriers denies, so nobody is passive.
std::optional<std::string> Impossible(const experiment::TStepCounts& row,
                                      const experiment::TStepCounts* before)
{
    if (before && before->BertaReached && !row.BertaReached)
        return "berta_reached falls from 1 to 0, which it never does within a run";
    if (!row.BertaReached && row.Deniers > 0)
        return "deniers before the rumour reached Berta, which no run has";
    if (row.BertaReached && row.Passive > 0)
        return "passive persons after the rumour reached Berta, which no run has";
    return std::nullopt;
}

// A run that ended before --steps must have met a stop condition at its last step, and
// with every step kept, at no step before. Conditions on the history (unchanged:K) are
// checked only where every step is kept.
void CheckWhereTheRunEnded(const std::string& where, const TExperiment& e, std::uint64_t pair,
                           const TRunRows& rows, const experiment::TRunResult& result)
{
    const experiment::TConfiguration c = e.Configuration(pair / e.Runs);
    const int last = rows.StepNumbers.back();
    const auto ordinary = static_cast<std::uint32_t>(OrdinaryCount(c.Start.PersonCount));
    std::vector<experiment::TStopCondition> conditions = e.StopWhen;
    const bool history = std::ranges::any_of(conditions, [](const auto& condition) {
        return condition.Kind == experiment::TStopCondition::TKind::Unchanged;
    });
    if (e.Measure.KeepsAll()) {
        experiment::TStopTest test(conditions, ordinary);
        bool held = false;
        for (std::size_t i = 0; i < result.Steps.size(); ++i) {
            if (held)
                throw EMergeError(where + " plays on after step " + std::to_string(i) +
                                  ", where a --stop-when condition holds");
            held = test.Holds(result.Steps[i]);
        }
        if (last < e.Steps && !held)
            throw EMergeError(where + " ends at step " + std::to_string(last) + ", before step " +
                              std::to_string(e.Steps) + ", where no --stop-when condition holds");
        return;
    }
    std::erase_if(conditions, [](const auto& condition) {
        return condition.Kind == experiment::TStopCondition::TKind::Unchanged;
    });
    if (last < e.Steps && !history &&
        !experiment::TStopTest(conditions, ordinary).Holds(result.Steps.back()))
        throw EMergeError(where + " ends at step " + std::to_string(last) + ", before step " +
                          std::to_string(e.Steps) + ", where no --stop-when condition holds");
}

// Whether a run's outcomes fit the steps its thinned table kept: what those rows show
// of Berta's step, the half step, the peak of the deniers, the denial's majority and a
// stop, as OutcomeOf would have found it. Outcomes between two kept steps stay unseen.
bool FitsKeptRows(const experiment::TRunOutcome& o, const std::vector<int>& at,
                  std::span<const experiment::TStepCounts> steps,
                  std::vector<experiment::TStopCondition> conditions)
{
    const experiment::TStepCounts& f = steps.back();
    const std::uint64_t ordinary = std::uint64_t{f.Carriers} + f.Deniers + f.Passive + f.Untouched;
    const auto isBefore = [](int step, const std::optional<std::uint32_t>& first) {
        return !first || static_cast<std::uint32_t>(step) < *first;
    };
    const auto within = [&](const std::optional<std::uint32_t>& step) {
        return !step || (*step >= 1 && *step <= o.LastStep);
    };
    if (!within(o.BertaStep) || !within(o.HalfStep) || !within(o.PeakDeniersStep) ||
        (o.PeakDeniers > 0) != o.PeakDeniersStep.has_value() ||
        o.DenialMajority != (2 * std::uint64_t{f.Deniers} > ordinary))
        return false;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const experiment::TStepCounts& c = steps[i];
        const bool half = 2 * std::uint64_t{c.Carriers} > ordinary;
        if (c.BertaReached == isBefore(at[i], o.BertaStep) ||
            (half && isBefore(at[i], o.HalfStep)) ||
            (o.HalfStep && static_cast<std::uint32_t>(at[i]) == *o.HalfStep && !half) ||
            c.Deniers > o.PeakDeniers ||
            (c.Deniers == o.PeakDeniers && o.PeakDeniers > 0 &&
             isBefore(at[i], o.PeakDeniersStep)) ||
            (o.PeakDeniersStep && static_cast<std::uint32_t>(at[i]) == *o.PeakDeniersStep &&
             c.Deniers != o.PeakDeniers))
            return false;
    }
    // Whether K steps went unchanged needs every step; the other conditions need only
    // the last.
    const bool unchanged = std::ranges::any_of(conditions, [](const auto& condition) {
        return condition.Kind == experiment::TStopCondition::TKind::Unchanged;
    });
    return unchanged ||
           o.Stopped ==
               experiment::TStopTest(conditions, static_cast<std::uint32_t>(ordinary)).Holds(f);
}

} // namespace zirpax::tables
