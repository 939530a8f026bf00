#pragma once

#include "experiment/Statistics.h"

#include <cstdint>
#include <string>

namespace zirpax::tables {

// The summary of an experiment: per configuration a row per run, then rows of
// statistics over its runs. Both kinds share the columns of one table, a run row with
// the `statistic` cell empty, a statistics row with the `run` cell empty, so that one
// call of any CSV reader takes the whole file.
std::string SummaryHeader();

std::string SummaryRunRow(std::uint64_t seed, const experiment::TConfiguration& c,
                          std::uint64_t run, const experiment::TRunOutcome& outcome);

// "runs" (how many runs give a value: for berta_step the runs in which the rumour
// reached Berta), then mean, median, p10 and p90; a cell stays empty when no run
// gives a value.
std::string SummaryStatisticsRows(std::uint64_t seed, const experiment::TConfiguration& c,
                                  const experiment::TOutcomeStatistics& statistics);

} // namespace zirpax::tables
