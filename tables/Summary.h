#pragma once

#include "experiment/Statistics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zirpax::tables {

// The summary of an experiment: per configuration a row per run, then rows of
// statistics over its runs. Both kinds share the columns of one table, a run row with
// the `statistic` cell empty, a statistics row with the `run` cell empty, so that one
// call of any CSV reader takes the whole file. The outcome columns are
// experiment::OutcomeColumns, in their order.
std::string SummaryHeader();

// A run's outcome as the cells of its summary row, which the kept runs of --resume
// keep too.
struct TSummaryRow
{
    experiment::TRunOutcome Outcome;

    // Appends ",CELL" for each outcome column, a step the run never came to empty.
    void WriteCells(std::string& out) const;
    // Reads "CELL,...,CELL", one per outcome column, each empty or a whole number
    // written as the tool writes it; none unless they are the cells of an outcome
    // (WriteCells gives them back to the byte).
    static std::optional<TSummaryRow> ReadCells(std::string_view cells);
    // Whether a line of a summary is one of its statistics rows: its run cell is empty.
    static bool IsStatistics(std::string_view line);
};

std::string SummaryRunRow(std::uint64_t seed, const experiment::TConfiguration& c,
                          std::uint64_t run, const experiment::TRunOutcome& outcome);

// "runs" (how many runs give a value: for berta_step the runs in which the rumour
// reached Berta), then mean, median, p10 and p90; a cell stays empty when no run
// gives a value.
std::string SummaryStatisticsRows(std::uint64_t seed, const experiment::TConfiguration& c,
                                  const experiment::TOutcomeStatistics& statistics);

} // namespace zirpax::tables
