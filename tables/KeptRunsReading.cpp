/*
 * Reads kept runs back one at a time, and holds the compression and checksum helpers that writing
 * them shares. Next gathers a run's lines into `record` and settles by checksum whether the run is
 * whole, then Check puts it through merge's own reader. The two failures differ: a cut or damaged
 * run returns false, which ends the reading there, while a run with a good checksum but wrong
 * content throws through Refuse. Both work on the caller's line source, so runs have to be asked
 * for in the order they lie in the file.
 */
#include "KeptRunsReading.h"

#include "GzipWriter.h"
#include "KeptRuns.h"
#include "Merge.h"
#include "RunRows.h"
#include "Summary.h"
#include "Table.h"

#include <libdeflate.h>
#include <limits>
#include <new>
#include <stdexcept>

namespace zirpax::tables {

void AppendKeptMember(std::string_view text, std::string& out)
{
    AppendFastGzipMember(text, out);
}

std::uint32_t Checksum(std::string_view bytes)
{
    return Checksum(bytes, 0);
}

// libdeflate's CRC-32, zlib's own, three times as fast with the processor's carry-less
// multiply.
std::uint32_t Checksum(std::string_view bytes, std::uint32_t before)
{
    // Pack chains through `before` when the rows are already compressed: the sum of the rows,
    // carried on over the closing line, equals the one Next takes over both in one go.
    return libdeflate_crc32(before, bytes.data(), bytes.size());
}

// `record` has to come in empty, since the checksum is taken over all of it; after a false it may
// hold part of a run.
bool TKeptReading::Next(std::uint64_t pair, experiment::TRunResult& result, std::string& record)
{
    const std::uint64_t firstLine = Lines.Line() + 1;
    std::string_view line;
    std::uint64_t rows = 0;
    for (;;) {
        if (!Lines.Next(line))
            return false;
        if (line.starts_with('='))
            break;
        // No run has more rows than steps: the closing line is damaged.
        if (++rows > static_cast<std::uint64_t>(Experiment.Steps))
            return false;
        record.append(line).push_back('\n');
    }
    // In "=7,3 123" the last space parts the summed text "=7,3" from the sum 123.
    const std::size_t space = line.rfind(' ');
    std::uint64_t sum = 0;
    if (space == std::string_view::npos || !Canonical(line.substr(space + 1), sum) ||
        sum > std::numeric_limits<std::uint32_t>::max())
        return false;
    const std::size_t rowsEnd = record.size();
    record.append(line.substr(0, space));
    if (Checksum(record) != sum)
        return false; // damaged after it was kept: played again
    // The sum and line end go back on after the comparison, so that Start can copy the record as
    // it stood.
    record.append(line.substr(space)).push_back('\n');
    Check(pair, std::string_view(record).substr(0, rowsEnd), line.substr(0, space), firstLine,
          result);
    return true;
}
void TKeptReading::Check(std::uint64_t pair, std::string_view rows, std::string_view closing,
                         std::uint64_t firstLine, experiment::TRunResult& result) const
{
    const std::uint64_t closingLine = Lines.Line();
    const std::size_t comma = closing.find(',');
    std::uint64_t kept = 0;
    // For "=12,5" the comma is at 3, so two characters from 1 on give pair 12; without a comma the
    // rest of the line is taken.
    if (!Canonical(closing.substr(1, comma == std::string_view::npos ? comma : comma - 1), kept) ||
        kept != pair || Outcomes != (comma != std::string_view::npos) || (!Rows && !rows.empty()))
        Refuse(Lines.Where(closingLine) + ": the closing line of " + PairName(Experiment, pair) +
               " expected, found " + Shown(closing));
    result.Pair = pair;
    // With 10 runs to a configuration, pair 23 is run 3 of configuration 2.
    result.Configuration = pair / Experiment.Runs;
    result.Run = pair % Experiment.Runs;
    if (!Rows && !Outcomes)
        return;
    const std::string prefix =
        RunPrefix(result.Configuration, Experiment.Seed,
                  Experiment.Configuration(result.Configuration), result.Run);
    experiment::TExperiment e = Experiment;
    std::string table(rows);
    if (Rows) {
        e.Measure = *Rows;
    } else {
        e.Measure = experiment::TCadence{.Every = 1, .Final = true};
        const std::optional<TSummaryRow> outcome =
            TSummaryRow::ReadCells(closing.substr(comma + 1));
        if (!outcome)
            Refuse(Lines.Where(closingLine) + ": the outcome of " + PairName(Experiment, pair) +
                   " expected, found " + Shown(closing));
        table = prefix;
        TTableRow{outcome->Outcome.LastStep, outcome->Outcome.Final}.Write(table);
        // The row is made from the closing line, so a fault in it has to point there.
        firstLine = closingLine;
    }
    TLineSource tableLines(TextBytes(std::move(table)), Lines.Name(), TLineSource::TMode::Strict,
                           firstLine);
    TLineSource summary(
        TextBytes(prefix + std::string(Outcomes ? closing.substr(comma + 1) : "") + "\n"),
        Lines.Name(), TLineSource::TMode::Strict, closingLine);
    experiment::TRunResult checked;
    try {
        ReadRun(tableLines, Outcomes ? &summary : nullptr, e, pair, checked);
        if (std::string_view more; tableLines.Next(more))
            Refuse(tableLines.Where(tableLines.Line()) + ": a row after the last of " +
                   PairName(Experiment, pair) + ": " + Shown(more));
    } catch (const EMergeError& fault) {
        Refuse(fault.what());
    }
    result.Outcome = checked.Outcome;
    // Without kept rows, the checked row was only built from the outcome and is not handed on.
    if (Rows) {
        result.Steps = std::move(checked.Steps);
        result.Rows = std::move(checked.Rows);
    }
}
void TKeptReading::Refuse(const std::string& why) const
{
    throw EResumeError("--resume: the runs kept in " + Lines.Name() +
                       " hold a run that this command never plays (" + why +
                       "): they are left as they are; remove them, or run the command "
                       "without --resume to start it anew");
}
} // namespace zirpax::tables
