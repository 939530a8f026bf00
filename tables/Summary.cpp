#include "Summary.h"

#include "Table.h"
#include "runtime/FixedText.h"

#include <array>
#include <cstdio>
#include <limits>

namespace zirpax::tables {

using experiment::OutcomeColumns;
using experiment::THistogram;
using experiment::TRunOutcome;

namespace {

std::string Fixed(double value)
{
    return FixedText(value, 2);
}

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
    std::string header = Columns(RunColumnNames) + ",statistic";
    for (std::string_view name : OutcomeColumns)
        header.append(",").append(name);
    return header + "\n";
}

void TSummaryRow::WriteCells(std::string& out) const
{
    for (const TCell& value : experiment::OutcomeValues(Outcome))
        out += ',' + (value ? std::to_string(*value) : std::string());
}

std::optional<TSummaryRow> TSummaryRow::ReadCells(std::string_view cells)
{
    std::array<TCell, OutcomeColumns.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t comma = cells.find(',');
        if ((i + 1 == values.size()) != (comma == std::string_view::npos))
            return std::nullopt;
        const std::string_view cell = cells.substr(0, comma);
        std::uint64_t value = 0;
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
    row.Outcome.Final.BertaReached = row.Outcome.BertaStep.has_value();
    if (experiment::OutcomeValues(row.Outcome) != values)
        return std::nullopt;
    return row;
}

bool TSummaryRow::IsStatistics(std::string_view line)
{
    // The run's cell is the one after the configuration's.
    std::size_t at = 0;
    for (std::size_t comma = 0; comma + 1 < RunColumnNames.size(); ++comma) {
        at = line.find(',', at == 0 ? 0 : at + 1);
        if (at == std::string_view::npos)
            return false;
    }
    return line.substr(at + 1).starts_with(',');
}

std::string SummaryRunRow(std::uint64_t seed, const experiment::TConfiguration& c,
                          std::uint64_t run, const TRunOutcome& outcome)
{
    std::string row = RunPrefix(seed, c, run); // and the statistic's empty cell
    TSummaryRow{outcome}.WriteCells(row);
    return row + '\n';
}

std::string SummaryStatisticsRows(std::uint64_t seed, const experiment::TConfiguration& c,
                                  const experiment::TOutcomeStatistics& statistics)
{
    struct TRow
    {
        const char* Name;
        double (*Figure)(const THistogram&);
    };
    static constexpr std::array<TRow, 4> Rows{{
        {"mean", [](const THistogram& h) { return h.Mean(); }},
        {"median", [](const THistogram& h) { return h.Quantile(0.5); }},
        {"p10", [](const THistogram& h) { return h.Quantile(0.1); }},
        {"p90", [](const THistogram& h) { return h.Quantile(0.9); }},
    }};

    const std::string prefix = ConfigurationColumns(seed, c) + ',';
    std::string block = prefix + "runs";
    for (const THistogram& h : statistics.All())
        block += ',' + std::to_string(h.Count());
    block += '\n';
    for (const TRow& row : Rows) {
        block += prefix + row.Name;
        for (const THistogram& h : statistics.All())
            block += ',' + (h.Count() > 0 ? Fixed(row.Figure(h)) : std::string());
        block += '\n';
    }
    return block;
}

} // namespace zirpax::tables
