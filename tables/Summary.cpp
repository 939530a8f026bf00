/*
 * Writes a run's outcome as summary cells and reads such cells back. Both ways pass through an
 * array of optional numbers in the order of OutcomeColumns: writing gets it from
 * experiment::OutcomeValues, reading fills it from the text and gives each entry to the setter at
 * the same index. A new outcome column therefore needs its name, its value and its setter at the
 * same position.
 */
#include "Summary.h"

#include "Table.h"

#include <array>
#include <limits>

namespace zirpax::tables {

using experiment::OutcomeColumns;
using experiment::TRunOutcome;

namespace {

using TCell = std::optional<std::uint32_t>;

// Where each outcome column is read back into an outcome, in the order of
// OutcomeColumns; experiment::OutcomeValues is the other way. A cell read is held to
// what writing the outcome gives, so an empty count or a flag of 2 is refused.
constexpr std::array<void (*)(TRunOutcome&, TCell), OutcomeColumns.size()> ReadBack{{
    [](TRunOutcome& o, TCell v) { o.BertaStep = v; },
    [](TRunOutcome& o, TCell v) { o.Final.Carriers = v.value_or(0); },
    [](TRunOutcome& o, TCell v) { o.Final.Deniers = v.value_or(0); },
    [](TRunOutcome& o, TCell v) { o.Final.Passive = v.value_or(0); },
    [](TRunOutcome& o, TCell v) { o.Final.Untouched = v.value_or(0); },
    [](TRunOutcome& o, TCell v) { o.LastStep = v.value_or(0); },
    [](TRunOutcome& o, TCell v) { o.Stopped = v == 1u; },
    [](TRunOutcome& o, TCell v) { o.HalfStep = v; },
    [](TRunOutcome& o, TCell v) { o.PeakDeniers = v.value_or(0); },
    [](TRunOutcome& o, TCell v) { o.PeakDeniersStep = v; },
    [](TRunOutcome& o, TCell v) { o.DenialMajority = v == 1u; },
}};

} // namespace

std::string SummaryHeader()
{
    std::string header = Columns(RunColumnNames);
    for (std::string_view name : OutcomeColumns)
        header.append(",").append(name);
    return header + "\n";
}

void TSummaryRow::WriteCells(std::string& out) const
{
    // Each cell brings its own comma in front, so what stands before must not end in one.
    for (const TCell& value : experiment::OutcomeValues(Outcome))
        out += ',' + (value ? std::to_string(*value) : std::string());
}

std::optional<TSummaryRow> TSummaryRow::ReadCells(std::string_view cells)
{
    std::array<TCell, OutcomeColumns.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t comma = cells.find(',');
        // Just the last cell may lack a comma after it: a row with too few cells fails at an
        // earlier cell, one with too many at the last.
        if ((i + 1 == values.size()) != (comma == std::string_view::npos))
            return std::nullopt;
        const std::string_view cell = cells.substr(0, comma);
        std::uint64_t value = 0;
        // An empty cell stays none, which is distinct from 0. The limit is tested before the cast
        // below, which would turn 4294967296 into 0.
        if (!cell.empty() &&
            !(Canonical(cell, value) && value <= std::numeric_limits<std::uint32_t>::max()))
            return std::nullopt;
        if (!cell.empty())
            values[i] = static_cast<std::uint32_t>(value);
        cells.remove_prefix(comma == std::string_view::npos ? cells.size() : comma + 1);
    }
    TSummaryRow row;
    for (std::size_t i = 0; i < values.size(); ++i)
        ReadBack[i](row.Outcome, values[i]);
    // No column of its own holds this flag, so it follows from the step. ReadOutcome compares
    // Final as a whole with the table's last row, which would fail if the flag were left unset.
    row.Outcome.Final.BertaReached = row.Outcome.BertaStep.has_value();
    // A flag of 2 is stored as false and comes back as 0, and an empty carriers cell is stored as
    // 0 and comes back as 0, so neither equals what was read.
    if (experiment::OutcomeValues(row.Outcome) != values)
        return std::nullopt;
    return row;
}

std::string SummaryRunRow(std::uint64_t point, std::uint64_t seed,
                          const experiment::TConfiguration& c, std::uint64_t run,
                          const TRunOutcome& outcome)
{
    std::string row = RunPrefix(point, seed, c, run);
    row.pop_back(); // the cells come each after its comma
    TSummaryRow{outcome}.WriteCells(row);
    return row + '\n';
}

} // namespace zirpax::tables
