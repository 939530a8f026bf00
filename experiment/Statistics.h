#pragma once

#include "Histogram.h"
#include "Run.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zirpax::experiment {

// What is kept of one run: the first step at which the rumour reached Berta (none if it
// never did) and the counts after the last step.
struct TRunOutcome
{
    std::optional<std::uint32_t> BertaStep;
    TStepCounts Final;
};

TRunOutcome OutcomeOf(std::span<const TStepCounts> steps);

// The outcomes of one configuration's runs. Keeps histograms, not the runs, so its
// memory does not depend on how many runs there are.
class TOutcomeStatistics
{
public:
    TOutcomeStatistics(int persons, int steps);

    void Add(const TRunOutcome& outcome);

    // berta_step (over the runs in which the rumour reached Berta), carriers, deniers,
    // passive, untouched: the order of the summary's columns.
    static constexpr std::size_t BertaStep = 0;
    static constexpr std::size_t Carriers = 1;
    static constexpr std::size_t Deniers = 2;
    const THistogram& Column(std::size_t i) const { return Columns.at(i); }
    const std::array<THistogram, 5>& All() const { return Columns; }
    std::uint64_t Runs() const { return Columns[Carriers].Count(); }

private:
    std::array<THistogram, 5> Columns;
};

} // namespace zirpax::experiment
