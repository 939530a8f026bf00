#pragma once

#include "experiment/Statistics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zirpax::tables {

// The summary of an experiment: a row per run, the point's and the run's columns, then
// the outcome columns, experiment::OutcomeColumns in their order. The statistics over
// a point's runs are another kind of row, in a table of their own (Statistics.h), so
// that every column here has one type.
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
};

std::string SummaryRunRow(std::uint64_t point, std::uint64_t seed,
                          const experiment::TConfiguration& c, std::uint64_t run,
                          const experiment::TRunOutcome& outcome);

} // namespace zirpax::tables
