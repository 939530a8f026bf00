/*
 * Builds the text of the long statistics table: its header, and the block of rows for one point.
 * For each outcome column the block takes a histogram from the point's statistics and runs a small
 * table of functions over it, with ShortestText rendering the results. No state is kept between
 * calls.
 */
#include "Statistics.h"

#include "Table.h"

#include <array>
#include <charconv>
#include <cmath>

namespace zirpax::tables {

using experiment::OutcomeColumns;
using experiment::THistogram;

std::string StatisticsHeader()
{
    return Columns(ConfigurationColumnNames) + ",output,statistic,value\n";
}

std::string ShortestText(double value)
{
    // to_chars would write a NaN as "nan", so it is caught first.
    if (std::isnan(value))
        return {};
    // The longest shortest form of a double has 24 characters, such as "-1.7976931348623157e+308",
    // so 32 are enough.
    std::array<char, 32> text{};
    const auto [end, fault] = std::to_chars(text.data(), text.data() + text.size(), value);
    return fault == std::errc{} ? std::string(text.data(), end) : std::string();
}

std::string StatisticsRows(std::uint64_t point, std::uint64_t seed,
                           const experiment::TConfiguration& c,
                           const experiment::TOutcomeStatistics& statistics,
                           std::optional<TReachedPrecision> reached)
{
    struct TFigure
    {
        const char* Name;
        double (*Of)(const THistogram&);
    };
    static constexpr std::array<TFigure, 4> Figures{{
        {"mean", [](const THistogram& h) { return h.Mean(); }},
        {"median", [](const THistogram& h) { return h.Quantile(0.5); }},
        {"p10", [](const THistogram& h) { return h.Quantile(0.1); }},
        {"p90", [](const THistogram& h) { return h.Quantile(0.9); }},
    }};

    const std::string prefix = ConfigurationColumns(point, seed, c);
    std::string block;
    for (std::size_t i = 0; i < OutcomeColumns.size(); ++i) {
        // The index ties together the column's name, its histogram, its entry in
        // OutcomeMayBeMissing and the outcome in `reached`, so all of them must share one order.
        const THistogram& h = statistics.Column(i);
        const std::string row = prefix + std::string(OutcomeColumns[i]) + ',';
        block += row + "runs," + std::to_string(statistics.Runs()) + '\n';
        if (experiment::OutcomeMayBeMissing[i])
            block += row + "values," + std::to_string(h.Count()) + '\n';
        // A histogram without values is not asked for a figure, but its four rows are still
        // written, so the set of rows does not depend on whether a run gave the outcome.
        for (const TFigure& figure : Figures)
            block += row + figure.Name + ',' +
                     (h.Count() > 0 ? ShortestText(figure.Of(h)) : std::string()) + '\n';
        if (reached && reached->Outcome == i)
            block += row + "precision_pct," + ShortestText(reached->Percent) + '\n';
    }
    return block;
}

} // namespace zirpax::tables
