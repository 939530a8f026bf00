#pragma once

#include "Histogram.h"
#include "Run.h"
#include "StopCondition.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zirpax::experiment {

// What is kept of one run, taken from every step it played whatever the table keeps.
struct TRunOutcome
{
    std::optional<std::uint32_t> BertaStep{}; // the first step at which the rumour reached Berta
    TStepCounts Final;                        // the counts after the last step played
    std::uint32_t LastStep = 0;
    bool Stopped = false; // a stop condition held at the last step played
    // The first step at which the carriers were more than half of the ordinary persons.
    std::optional<std::uint32_t> HalfStep{};
    std::uint32_t PeakDeniers = 0;
    std::optional<std::uint32_t> PeakDeniersStep{}; // its first step; none without deniers
    bool DenialMajority = false; // more than half of the ordinary persons deny at the end

    friend bool operator==(const TRunOutcome&, const TRunOutcome&) = default;
};

// The outcome of a run that played `steps` under the stop conditions `stopWhen`.
TRunOutcome OutcomeOf(std::span<const TStepCounts> steps,
                      std::span<const TStopCondition> stopWhen = {});

// The outcome columns of the summary, in order; a 0/1 column's mean is a share of runs.
inline constexpr std::array<std::string_view, 11> OutcomeColumns{
    "berta_step", "carriers",  "deniers",      "passive",           "untouched",      "last_step",
    "stopped",    "half_step", "peak_deniers", "peak_deniers_step", "denial_majority"};

// Whether a run may give no value in each outcome column: a step that never came.
inline constexpr std::array<bool, OutcomeColumns.size()> OutcomeMayBeMissing{
    true, false, false, false, false, false, false, true, false, true, false};

// A run's outcome as the columns' values, in the order of OutcomeColumns; none where a
// run gives no value (berta_step of a run that never reached Berta).
std::array<std::optional<std::uint32_t>, OutcomeColumns.size()>
OutcomeValues(const TRunOutcome& outcome);

// The same as numbers for a run of `steps` steps: a step that never came counts as
// steps + 1, later than any step played, as a precision and the sensitivity indices take
// them.
std::array<double, OutcomeColumns.size()> OutcomeNumbers(const TRunOutcome& outcome, int steps);

// The outcomes of one configuration's runs. Keeps histograms, not the runs, so its
// memory does not depend on how many runs there are.
class TOutcomeStatistics
{
public:
    TOutcomeStatistics(int persons, int steps);

    void Add(const TRunOutcome& outcome);

    // Indices of OutcomeColumns.
    static constexpr std::size_t BertaStep = 0;
    static constexpr std::size_t Carriers = 1;
    static constexpr std::size_t Deniers = 2;
    const THistogram& Column(std::size_t i) const { return Columns.at(i); }
    const std::array<THistogram, OutcomeColumns.size()>& All() const { return Columns; }
    std::uint64_t Runs() const { return Columns[Carriers].Count(); }

private:
    std::array<THistogram, OutcomeColumns.size()> Columns;
};

} // namespace zirpax::experiment
