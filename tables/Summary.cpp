#include "Summary.h"

#include "Table.h"
#include "runtime/FixedText.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

namespace zirpax::tables {

using experiment::THistogram;

namespace {

std::string Fixed(double value)
{
    return FixedText(value, 2);
}

} // namespace

std::string SummaryHeader()
{
    std::string header = "seed,persons,anton_x,anton_y,berta_x,berta_y,run,statistic";
    for (std::string_view name : experiment::OutcomeColumns)
        header.append(",").append(name);
    return header + "\n";
}

std::string SummaryRunRow(std::uint64_t seed, const experiment::TConfiguration& c,
                          std::uint64_t run, const experiment::TRunOutcome& outcome)
{
    std::string row = ConfigurationColumns(seed, c) + std::to_string(run) + ',';
    for (const std::optional<std::uint32_t>& value : experiment::OutcomeValues(outcome))
        row += ',' + (value ? std::to_string(*value) : std::string());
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
