#pragma once

#include "experiment/Statistics.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zirpax::tables {

// The statistics of an experiment, a long table: a row per point, outcome and
// statistic, "point,<configuration>,output,statistic,value", every value the shortest
// text that reads back as the same double.
std::string StatisticsHeader();

// The precision a point of --runs auto reached: the half-width of the 95 % interval of
// the mean of outcome `Outcome`, in % of that mean.
struct TReachedPrecision
{
    std::size_t Outcome = 0;
    double Percent = 0;
};

// A point's rows, outcome by outcome: "runs", how many runs the point played; for an
// outcome a run may not give (a step that never came) "values", how many give it, the
// runs the figures after it are of; then mean, median, p10 and p90, empty when no run
// gives a value; and "precision_pct" for the outcome --runs auto was set on.
std::string StatisticsRows(std::uint64_t point, std::uint64_t seed,
                           const experiment::TConfiguration& c,
                           const experiment::TOutcomeStatistics& statistics,
                           std::optional<TReachedPrecision> reached = std::nullopt);

// A double as its shortest text that reads back as the same double, without the locale:
// a whole number without a point ("3"), and "" for NaN.
std::string ShortestText(double value);

} // namespace zirpax::tables
