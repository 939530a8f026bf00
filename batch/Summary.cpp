/*
 * Reduces the step counts of a run to one outcome, formats outcomes as CSV rows and gathers them
 * in histograms, from which the statistics rows are computed. An outcome made by OutcomeOf can go
 * to RunLine, which stores nothing, and to Add, so StatisticsRows covers just the runs added
 * before it is called. The header, both kinds of row and Columns must keep the same column order.
 */
#include "Summary.h"

#include <cstdio>

namespace zirpax::batch {

namespace {

constexpr const char* ColumnNames = "berta_step,carriers,deniers,passive,untouched";

std::string Fixed(double value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f", value);
    return text.data();
}

// "seed,persons,anton_x,anton_y,berta_x,berta_y," of a row.
std::string ConfigurationCells(const TExperiment& e)
{
    return std::to_string(e.Seed) + ',' + std::to_string(e.Persons) + ',' +
           std::to_string(e.AntonX) + ',' + std::to_string(e.AntonY) + ',' +
           std::to_string(e.BertaX) + ',' + std::to_string(e.BertaY) + ',';
}

} // namespace

TRunOutcome OutcomeOf(std::span<const TStepCounts> steps)
{
    TRunOutcome outcome;
    // Steps count from 1 while the span counts from 0: if the first reached entry is steps[2],
    // BertaStep is 3. The break keeps the earliest step, and Final is taken from the last entry
    // regardless.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].BertaReached) {
            outcome.BertaStep = static_cast<std::uint32_t>(i + 1);
            break;
        }
    }
    if (!steps.empty())
        outcome.Final = steps.back();
    return outcome;
}

TSummary::TSummary(int persons, int steps)
{
    const auto ordinary = static_cast<std::uint32_t>(OrdinaryCount(persons));
    // Column 0 takes step numbers, so its histogram is built from the number of steps; the other
    // four take head counts and are built from the number of ordinary persons.
    Columns[0] = THistogram(static_cast<std::uint32_t>(steps));
    for (std::size_t i = 1; i < Columns.size(); ++i)
        Columns[i] = THistogram(ordinary);
}

std::string TSummary::Header()
{
    return std::string("seed,persons,anton_x,anton_y,berta_x,berta_y,run,statistic,") +
           ColumnNames + "\n";
}

std::string TSummary::RunLine(const TExperiment& e, std::uint64_t run, const TRunOutcome& outcome)
{
    const TStepCounts& f = outcome.Final;
    return ConfigurationCells(e) + std::to_string(run) + ",," +
           (outcome.BertaStep ? std::to_string(*outcome.BertaStep) : std::string()) + ',' +
           std::to_string(f.Carriers) + ',' + std::to_string(f.Deniers) + ',' +
           std::to_string(f.Passive) + ',' + std::to_string(f.Untouched) + '\n';
}

void TSummary::Add(const TRunOutcome& outcome)
{
    // A run that never reached Berta adds nothing here, so this column's Count() can be lower than
    // that of the other four.
    if (outcome.BertaStep)
        Columns[0].Add(*outcome.BertaStep);
    Columns[1].Add(outcome.Final.Carriers);
    Columns[2].Add(outcome.Final.Deniers);
    Columns[3].Add(outcome.Final.Passive);
    Columns[4].Add(outcome.Final.Untouched);
}

std::string TSummary::StatisticsRows(const TExperiment& e) const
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

    // ConfigurationCells already ends in a comma, so the extra one leaves the run cell empty:
    // "1,100,0,0,30,30," becomes "1,100,0,0,30,30,,runs".
    const std::string prefix = ConfigurationCells(e) + ',';
    std::string block = prefix + "runs";
    for (const THistogram& h : Columns)
        block += ',' + std::to_string(h.Count());
    block += '\n';
    for (const TRow& row : Rows) {
        block += prefix + row.Name;
        for (const THistogram& h : Columns)
            block += ',' + (h.Count() > 0 ? Fixed(row.Figure(h)) : std::string());
        block += '\n';
    }
    return block;
}

} // namespace zirpax::batch
