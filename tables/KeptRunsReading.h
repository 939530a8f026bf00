#pragma once

#include "LineSource.h"
#include "experiment/Experiment.h"
#include "experiment/Runner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zirpax::tables {

// Appends a kept run's record as a gzip member of its own, at the fastest level: the
// workers compress every run for it, besides a plain table (a .gz table's member of the
// rows is kept as it is), and only --resume reads it back, so time counts more than
// size. A deflate state for each thread.
void AppendKeptMember(std::string_view text, std::string& out);

// The CRC-32 a kept run ends with, of every byte of the run before it.
std::uint32_t Checksum(std::string_view bytes);
// The CRC-32 of bytes that follow those whose CRC-32 is `before`: of both together.
std::uint32_t Checksum(std::string_view bytes, std::uint32_t before);

// The runs of a kept file from its current line on: each run's rows and its closing
// line, "=PAIR", with outcomes ",CELL..." as in its summary row, then " CHECKSUM" of
// every byte of the run before it.
class TKeptReading
{
public:
    TKeptReading(TLineSource& lines, const experiment::TExperiment& e,
                 const std::optional<experiment::TCadence>& rows, bool outcomes)
        : Lines(lines), Experiment(e), Rows(rows), Outcomes(outcomes)
    {
    }

    // Reads run `pair` into `result` and its bytes into `record`; false where it is cut
    // off or damaged. Throws EResumeError for a run whose checksum holds but which merge
    // would refuse.
    bool Next(std::uint64_t pair, experiment::TRunResult& result, std::string& record);

private:
    // A run as the tool wrote it has the rows and outcome that merge takes: read with
    // merge's own code, at the cadence of the rows kept; a run that keeps only its
    // outcome is read as a table of --final, whose one row is the outcome's last step.
    void Check(std::uint64_t pair, std::string_view rows, std::string_view closing,
               std::uint64_t firstLine, experiment::TRunResult& result) const;
    [[noreturn]] void Refuse(const std::string& why) const;

    TLineSource& Lines;
    const experiment::TExperiment& Experiment;
    const std::optional<experiment::TCadence>& Rows;
    bool Outcomes;
};

} // namespace zirpax::tables
