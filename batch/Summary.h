#pragma once

#include "Experiment.h"
#include "Histogram.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zirpax::batch {

// What a summary keeps of one run: the first step at which the rumour reached Berta
// (none if it never did) and the counts after the last step.
struct TRunOutcome
{
    std::optional<std::uint32_t> BertaStep;
    TStepCounts Final;
};

TRunOutcome OutcomeOf(std::span<const TStepCounts> steps);

// The per-run table of the summary and, at its end, the statistics over all runs:
// mean, median, 10th and 90th percentile of each column. Keeps histograms, not the
// runs, so its memory does not depend on how many runs there are.
class TSummary
{
public:
    TSummary(int persons, int steps);

    static std::string RunHeader();
    static std::string RunLine(std::uint64_t seed, std::uint64_t run, const TRunOutcome& outcome);

    void Add(const TRunOutcome& outcome);

    // A header row, then "runs" (how many runs give a value: for berta_step the runs in
    // which the rumour reached Berta) and mean, median, p10, p90; a cell stays empty when
    // no run gives a value.
    std::string StatisticsBlock() const;

private:
    // berta_step, carriers, deniers, passive, untouched: the order of the run table.
    std::array<THistogram, 5> Columns;
};

} // namespace zirpax::batch
