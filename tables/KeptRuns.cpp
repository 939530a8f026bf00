#include "KeptRuns.h"

#include "LineSource.h"
#include "Summary.h"
#include "Table.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zirpax::tables {

namespace {

constexpr std::string_view Mark = "# zirpax-batch kept runs";
constexpr std::string_view KeptVersionPrefix = "# version ";
constexpr std::string_view CommandPrefix = "# command ";
constexpr std::string_view SeedPrefix = "# seed ";
// A kill loses at most the runs of this long.
constexpr auto FlushEvery = std::chrono::milliseconds(200);

std::string Version()
{
    const std::string line = VersionLine(); // "# written by zirpax-batch V\n"
    return line.substr(VersionPrefix.size(), line.size() - VersionPrefix.size() - 1);
}

// The lines of a kept file, as far as they can be read: a file cut off by a kill ends
// wherever its last flush left it, and that is no fault. None where there is no file.
std::unique_ptr<TLineSource> KeptLines(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TLineSource>(FileBytes(fd, path, false), path,
                                         TLineSource::TMode::Lenient);
}

struct THeader
{
    std::string Version;
    std::string Command;
    std::uint64_t Seed = 0;
};

std::optional<THeader> ReadHeader(TLineSource& lines)
{
    std::array<std::string, 4> head;
    for (std::string& line : head) {
        std::string_view read;
        if (!lines.Next(read))
            return std::nullopt; // cut off while it was being written: nothing kept
        line = read;
    }
    const auto value = [](const std::string& line, std::string_view prefix) {
        return line.starts_with(prefix) ? std::optional(line.substr(prefix.size())) : std::nullopt;
    };
    const auto version = value(head[1], KeptVersionPrefix);
    const auto command = value(head[2], CommandPrefix);
    const auto seed = value(head[3], SeedPrefix);
    THeader header;
    if (head[0] != Mark || !version || !command || !seed || !Canonical(*seed, header.Seed))
        return std::nullopt;
    header.Version = *version;
    header.Command = *command;
    return header;
}

// A run's closing line, "=PAIR" and with outcomes ",CELL..." as in its summary row.
bool ReadClosing(std::string_view line, std::uint64_t pair, bool outcomes,
                 std::optional<experiment::TRunOutcome>& outcome)
{
    const std::size_t comma = line.find(',');
    std::uint64_t kept = 0;
    if (!Canonical(line.substr(1, comma == std::string_view::npos ? comma : comma - 1), kept) ||
        kept != pair)
        return false;
    if (!outcomes)
        return comma == std::string_view::npos;
    const std::optional<TSummaryRow> row = comma == std::string_view::npos
                                               ? std::nullopt
                                               : TSummaryRow::ReadCells(line.substr(comma + 1));
    if (row)
        outcome = row->Outcome;
    return row.has_value();
}

// The runs of a kept file from its current line on: each run's rows and closing line.
class TKeptReading
{
public:
    TKeptReading(TLineSource& lines, const experiment::TExperiment& e, bool outcomes)
        : Lines(lines), Experiment(e), Outcomes(outcomes)
    {
    }

    // Reads run `pair` into `result` and its lines into `record`; false where it is cut
    // off or not the run it must be.
    bool Next(std::uint64_t pair, experiment::TRunResult& result, std::string& record)
    {
        const experiment::TConfiguration c = Experiment.Configuration(pair / Experiment.Runs);
        const std::string prefix = RunPrefix(Experiment.Seed, c, pair % Experiment.Runs);
        const auto ordinary = static_cast<std::uint64_t>(OrdinaryCount(c.Start.PersonCount));
        std::string_view line;
        while (Lines.Next(line)) {
            record.append(line).push_back('\n');
            if (line.starts_with('=')) {
                if (!ReadClosing(line, pair, Outcomes, result.Outcome))
                    return false;
                result.Pair = pair;
                result.Configuration = pair / Experiment.Runs;
                result.Run = pair % Experiment.Runs;
                return true;
            }
            TTableRow row;
            if (!line.starts_with(prefix) || TTableRow::Read(line.substr(prefix.size()), ordinary,
                                                             row) != TTableRow::TFault::None)
                return false;
            result.Steps.push_back(row.Counts);
            result.Rows.append(line).push_back('\n');
        }
        return false;
    }

private:
    TLineSource& Lines;
    const experiment::TExperiment& Experiment;
    bool Outcomes;
};

} // namespace

std::string KeptRunsPath(const std::string& output)
{
    const std::size_t slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    // Not a temporary's name (".zirpax-" and six letters): a later run must not take it
    // for one left behind and remove it.
    // One name holds NAME_MAX bytes: a long output's name is cut, the ".new" of a fresh
    // file included; the command in the file tells two cut names apart.
    constexpr std::size_t Room =
        255 - std::string_view(".").size() - std::string_view(".zirpax-kept-runs.new").size();
    return folder + "." + name.substr(0, Room) + ".zirpax-kept-runs";
}

TKeptRuns::TKeptRuns(std::string path, std::string identity, bool rows, bool outcomes)
    : FilePath(std::move(path)), Identity(std::move(identity)), Rows(rows), Outcomes(outcomes)
{
}

TKeptRuns::~TKeptRuns()
{
    Close();
}

std::optional<std::uint64_t> TKeptRuns::KeptSeed() const
{
    const std::unique_ptr<TLineSource> lines = KeptLines(FilePath);
    const std::optional<THeader> header = lines ? ReadHeader(*lines) : std::nullopt;
    if (!header)
        return std::nullopt;
    if (header->Version != Version())
        throw EResumeError("--resume: the runs kept in " + FilePath +
                           " were played by zirpax-batch " + header->Version + ", this is " +
                           Version() + ": run the command without --resume to start it anew");
    if (header->Command != Identity)
        throw EResumeError("--resume: the runs kept in " + FilePath + " are of another command (" +
                           header->Command + "): run this one without --resume to start it anew");
    return header->Seed;
}

std::uint64_t TKeptRuns::Start(std::uint64_t seed, bool resume, std::uint64_t first,
                               std::uint64_t end,
                               const std::function<void(const experiment::TRunResult&)>& replay,
                               const experiment::TExperiment& e)
{
    const std::string fresh = FilePath + ".new";
    File = std::make_unique<TGzipWriter>(
        ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), false);
    if (!File->Opened())
        throw std::runtime_error("cannot keep the runs in " + fresh + ": " + std::strerror(errno));
    Write(std::string(Mark) + "\n" + std::string(KeptVersionPrefix) + Version() + "\n" +
          std::string(CommandPrefix) + Identity + "\n" + std::string(SeedPrefix) +
          std::to_string(seed) + "\n");
    const std::uint64_t replayed =
        resume ? Read(first, end, e,
                      [&](const experiment::TRunResult& result, const std::string& record) {
                          Write(record);
                          replay(result);
                      })
               : 0;
    Flush();
    if (std::rename(fresh.c_str(), FilePath.c_str()) != 0)
        throw std::runtime_error("cannot keep the runs in " + FilePath + ": " +
                                 std::strerror(errno));
    return replayed;
}

std::uint64_t TKeptRuns::Read(
    std::uint64_t first, std::uint64_t end, const experiment::TExperiment& e,
    const std::function<void(const experiment::TRunResult&, const std::string& record)>& run) const
{
    const std::unique_ptr<TLineSource> lines = KeptLines(FilePath);
    if (!lines || !ReadHeader(*lines))
        return 0;
    // A run counts only once its closing line is whole.
    TKeptReading reading(*lines, e, Outcomes);
    std::uint64_t pair = first;
    for (; pair < end; ++pair) {
        experiment::TRunResult result;
        std::string record;
        if (!reading.Next(pair, result, record))
            break;
        run(result, record);
    }
    return pair - first;
}

std::uint64_t TKeptRuns::Count(std::uint64_t first, std::uint64_t end,
                               const experiment::TExperiment& e) const
{
    return Read(first, end, e, [](const experiment::TRunResult&, const std::string&) {});
}

void TKeptRuns::Add(const experiment::TRunResult& result, const std::string& rows,
                    const std::optional<experiment::TRunOutcome>& outcome)
{
    std::string record = Rows ? rows : std::string();
    record.push_back('=');
    record.append(std::to_string(result.Pair));
    if (Outcomes && outcome)
        TSummaryRow{*outcome}.WriteCells(record);
    record += '\n';
    Write(record);
    if (std::chrono::steady_clock::now() - LastFlush >= FlushEvery)
        Flush();
}

void TKeptRuns::Write(std::string_view bytes)
{
    if (!File->Write(bytes))
        throw std::runtime_error("cannot keep the runs in " + FilePath);
}

void TKeptRuns::Flush()
{
    // Whole deflate blocks up to here, on the disk: a kill after this loses nothing before.
    if (!File->Flush() || ::fdatasync(File->Descriptor()) != 0)
        throw std::runtime_error("cannot keep the runs in " + FilePath);
    LastFlush = std::chrono::steady_clock::now();
}

void TKeptRuns::Close()
{
    if (File)
        File->Close();
    File.reset();
}

void TKeptRuns::Remove()
{
    Close();
    ::unlink(FilePath.c_str());
    ::unlink((FilePath + ".new").c_str());
}

} // namespace zirpax::tables
