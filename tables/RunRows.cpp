#include "RunRows.h"

#include "RunChecks.h"
#include "Summary.h"
#include "Table.h"
#include "experiment/ExperimentText.h"
#include "runtime/Quoted.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zirpax::tables {

using experiment::TExperiment;
using experiment::TRunResult;

std::string PairName(const TExperiment& e, std::uint64_t pair)
{
    return "run " + std::to_string(pair % e.Runs) + " of " +
           DescribeConfiguration(e.Configuration(pair / e.Runs));
}

std::string Shown(std::string_view line)
{
    // Appended one by one: GCC 12 warns wrongly about a chain of + on strings here.
    std::string shown = "'";
    shown.append(Escaped(line.substr(0, 100)));
    shown.append(line.size() > 100 ? "...'" : "'");
    return shown;
}

namespace {

// The step after `step` that the cadence keeps in any case, or none (--final).
std::optional<int> NextKept(const experiment::TCadence& cadence, int step)
{
    if (cadence.Final)
        return std::nullopt;
    return (step / cadence.Every + 1) * cadence.Every;
}

// The rows of one run, as many as start with its columns, each at a step its cadence
// keeps.
class TRunReading
{
public:
    TRunReading(TLineSource& table, const TExperiment& e, std::uint64_t pair)
        : Table(table), Experiment(e), Pair(pair),
          Prefix(RunPrefix(pair / e.Runs, e.Seed, e.Configuration(pair / e.Runs), pair % e.Runs)),
          Ordinary(static_cast<std::uint64_t>(
              OrdinaryCount(e.Configuration(pair / e.Runs).Start.PersonCount)))
    {
    }

    TRunRows Read(TRunResult& result)
    {
        TRunRows rows;
        std::string_view line;
        bool offCadence = false; // a last step played that the cadence does not keep
        for (;;) {
            const int previous = rows.StepNumbers.empty() ? 0 : rows.StepNumbers.back();
            if (previous == Experiment.Steps || offCadence)
                break; // the run is complete
            const std::optional<int> next = NextKept(Experiment.Measure, previous);
            const bool more = Table.Next(line);
            // Another run's row, or the end: this run ended, which only a stop condition
            // allows before its last step.
            if (!(more && line.starts_with(Prefix)) && !rows.StepNumbers.empty() &&
                !Experiment.StopWhen.empty()) {
                if (more)
                    Table.PutBack();
                break;
            }
            if (!more)
                throw EMergeError(Table.Name() + ": ends after line " +
                                  std::to_string(Table.Line()) + ", before " + Expected(next));
            offCadence = !Row(line, previous, next, result, rows);
        }
        if (rows.StepNumbers.empty())
            throw EMergeError(Table.Name() + ": ends after line " + std::to_string(Table.Line()) +
                              ", before the rows of " + PairName(Experiment, Pair));
        return rows;
    }

private:
    // Reads one row after the step `previous`; whether it is at a step the cadence keeps.
    bool Row(std::string_view line, int previous, std::optional<int> next, TRunResult& result,
             TRunRows& rows)
    {
        TTableRow row;
        const TTableRow::TFault fault =
            line.starts_with(Prefix) ? TTableRow::Read(line.substr(Prefix.size()), Ordinary, row)
                                     : TTableRow::TFault::NotOurs;
        if (fault == TTableRow::TFault::NotOurs)
            Refuse(Expected(next) + " expected, found " + Shown(line));
        // A kept step, or once the last step played: before the next kept step, or the
        // one row of --final.
        const bool kept = next && row.Step == static_cast<std::uint64_t>(*next);
        const bool last = row.Step > static_cast<std::uint64_t>(previous) &&
                          (!next || row.Step < static_cast<std::uint64_t>(*next));
        if (row.Step > static_cast<std::uint64_t>(Experiment.Steps) || !(kept || last))
            Refuse(Expected(next) + " expected, found " + Shown(line));
        if (fault == TTableRow::TFault::DoesNotAddUp)
            Refuse("the counts do not add up to the " + std::to_string(Ordinary) +
                   " ordinary persons or berta_reached is not 0 or 1: " + Shown(line));
        // Holds between any two rows of a run, kept steps or not.
        if (const std::optional<std::string> why =
                Impossible(row.Counts, result.Steps.empty() ? nullptr : &result.Steps.back()))
            Refuse(*why + ": " + Shown(line));
        result.Steps.push_back(row.Counts);
        rows.StepNumbers.push_back(static_cast<int>(row.Step));
        rows.LastLine = Table.Line();
        result.Rows.append(line).push_back('\n');
        return kept;
    }

    std::string Expected(std::optional<int> next) const
    {
        return (next ? "step " + std::to_string(std::min(*next, Experiment.Steps))
                     : std::string("the last step played")) +
               " of " + PairName(Experiment, Pair);
    }

    [[noreturn]] void Refuse(const std::string& why) const
    {
        throw EMergeError(Table.Where(Table.Line()) + ": " + why);
    }

    TLineSource& Table;
    const TExperiment& Experiment;
    std::uint64_t Pair;
    std::string Prefix;
    std::uint64_t Ordinary;
};

// Reads the run's row of its shard's summary and checks it against the rows of the
// table.
experiment::TRunOutcome ReadOutcome(TLineSource& summary, const TExperiment& e, std::uint64_t pair,
                                    const TRunRows& rows, const TRunResult& result)
{
    const std::string prefix =
        RunPrefix(pair / e.Runs, e.Seed, e.Configuration(pair / e.Runs), pair % e.Runs);
    std::string_view line;
    summary.Next(line);
    const std::optional<TSummaryRow> row = line.starts_with(prefix)
                                               ? TSummaryRow::ReadCells(line.substr(prefix.size()))
                                               : std::nullopt;
    if (!row)
        throw EMergeError(summary.Where(summary.Line()) + ": the summary's row of " +
                          PairName(e, pair) + " expected, found " + Shown(line));
    const experiment::TRunOutcome& outcome = row->Outcome;
    const bool sameEnd = outcome.LastStep == static_cast<std::uint32_t>(rows.StepNumbers.back()) &&
                         outcome.Final == result.Steps.back();
    if (!sameEnd ||
        (e.Measure.KeepsAll() ? !(outcome == experiment::OutcomeOf(result.Steps, e.StopWhen))
                              : !FitsKeptRows(outcome, rows.StepNumbers, result.Steps, e.StopWhen)))
        throw EMergeError(summary.Where(summary.Line()) + ": the summary's row of " +
                          PairName(e, pair) +
                          " does not agree with its table's rows: " + Shown(line));
    return outcome;
}

} // namespace

void ReadRun(TLineSource& table, TLineSource* summary, const TExperiment& e, std::uint64_t pair,
             TRunResult& result)
{
    result.Pair = pair;
    result.Configuration = pair / e.Runs;
    result.Run = pair % e.Runs;
    result.Steps.clear();
    result.Rows.clear();
    result.Outcome.reset();
    const TRunRows rows = TRunReading(table, e, pair).Read(result);
    CheckWhereTheRunEnded(table.Where(rows.LastLine) + ": " + PairName(e, pair), e, pair, rows,
                          result);
    if (summary)
        result.Outcome = ReadOutcome(*summary, e, pair, rows, result);
}

} // namespace zirpax::tables
