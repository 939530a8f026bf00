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

// The summary of one configuration: a row per run, then rows of statistics over its
// runs. Both kinds share the columns of one table, a run row with the `statistic` cell
// empty, a statistics row with the `run` cell empty, so that one call of any CSV reader
// takes the whole file. Keeps histograms, not the runs, so its memory does not depend
// on how many runs there are.
class TSummary
{
public:
    TSummary(int persons, int steps);

    static std::string Header();
    static std::string RunLine(const TExperiment& e, std::uint64_t run, const TRunOutcome& outcome);

    void Add(const TRunOutcome& outcome);

    // "runs" (how many runs give a value: for berta_step the runs in which the rumour
    // reached Berta), then mean, median, p10 and p90; a cell stays empty when no run
    // gives a value.
    std::string StatisticsRows(const TExperiment& e) const;

    // berta_step, carriers, deniers, passive, untouched: the order of the columns.
    const THistogram& Column(std::size_t i) const { return Columns.at(i); }

private:
    // berta_step, carriers, deniers, passive, untouched: the order of the run table.
    std::array<THistogram, 5> Columns;
};

} // namespace zirpax::batch
