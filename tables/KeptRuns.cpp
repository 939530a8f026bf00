/*
 * Keeps the finished runs of a batch in a compressed file beside the output, so that a command
 * stopped midway can be resumed without playing them again. KeptSeed first checks that the file
 * belongs to this version and command. Start then writes a fresh file, copying the old one's whole
 * runs into it and replaying them to the caller, and renames it into place. After that Add appends
 * each new run, and Close or Remove ends the work. A run is its table rows, if kept, followed by a
 * closing line with its pair number; reading stops at the first line that does not fit.
 */
#include "KeptRuns.h"

#include "Table.h"
#include "experiment/Statistics.h"
#include "runtime/Decimal.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zirpax::tables {

namespace {

// Start writes these four as the first lines in this order, and ReadHeader takes them by position.
// A file whose header differs in form counts as having nothing kept.
constexpr std::string_view Mark = "# zirpax-batch kept runs";
constexpr std::string_view KeptVersionPrefix = "# version ";
constexpr std::string_view CommandPrefix = "# command ";
constexpr std::string_view SeedPrefix = "# seed ";
// A kill loses at most the runs of this long.
constexpr auto FlushEvery = std::chrono::milliseconds(200);

// The bare V, without the prefix and the line end, so that it compares directly with what
// ReadHeader cuts out of a kept file.
std::string Version()
{
    const std::string line = VersionLine(); // "# written by zirpax-batch V\n"
    return line.substr(VersionPrefix.size(), line.size() - VersionPrefix.size() - 1);
}

// The lines of a kept file, as far as they can be read: a file cut off by a kill ends
// wherever its last flush left it, and that is no fault.
class TKeptLines
{
public:
    explicit TKeptLines(const std::string& path) : File(gzopen(path.c_str(), "rb")) {}
    ~TKeptLines()
    {
        if (File)
            gzclose(File);
    }
    // A copy would close the same gzFile a second time.
    TKeptLines(const TKeptLines&) = delete;
    TKeptLines& operator=(const TKeptLines&) = delete;

    bool Exists() const { return File != nullptr; }

    // The next whole line, with its end; false at the end of what can be read.
    bool Next(std::string& line)
    {
        for (;;) {
            const std::size_t end = Buffer.find('\n', Start);
            if (end != std::string::npos) {
                line.assign(Buffer, Start, end + 1 - Start);
                Start = end + 1;
                return true;
            }
            // Drops the lines already given out and keeps the unfinished one, which the next chunk
            // then completes.
            Buffer.erase(0, Start);
            Start = 0;
            std::array<char, 1 << 16> chunk{};
            const int got = File ? gzread(File, chunk.data(), chunk.size()) : 0;
            // Zero is the end and a negative number a read error, such as a damaged stream; both
            // end the reading. A last line without its line end stays in Buffer and is not given
            // out.
            if (got <= 0)
                return false;
            Buffer.append(chunk.data(), static_cast<std::size_t>(got));
        }
    }

private:
    gzFile File;
    std::string Buffer;
    std::size_t Start = 0;
};

struct THeader
{
    std::string Version;
    std::string Command;
    std::uint64_t Seed = 0;
};

std::optional<THeader> ReadHeader(TKeptLines& lines)
{
    std::array<std::string, 4> head;
    for (std::string& line : head)
        if (!lines.Next(line))
            return std::nullopt; // cut off while it was being written: nothing kept
    // The text between prefix and line end: "# seed 42\n" has 10 characters and the prefix 7,
    // which leaves 10 - 7 - 1 = 2, "42". Next gives only lines with their end, so there is always
    // one to cut.
    const auto value = [](const std::string& line, std::string_view prefix) {
        return line.starts_with(prefix)
                   ? std::optional(line.substr(prefix.size(), line.size() - prefix.size() - 1))
                   : std::nullopt;
    };
    const auto version = value(head[1], KeptVersionPrefix);
    const auto command = value(head[2], CommandPrefix);
    const auto seed = value(head[3], SeedPrefix);
    THeader header;
    if (head[0] != std::string(Mark) + "\n" || !version || !command || !seed ||
        ReadDecimal(*seed, header.Seed) != TDecimalFault::None)
        return std::nullopt;
    header.Version = *version;
    header.Command = *command;
    return header;
}

// The cells are views into the line and last only as long as it does. Empty cells are kept, so
// "7,,3" gives three, and an empty line gives one.
std::vector<std::string_view> Cells(std::string_view line)
{
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        // After the last comma the length is npos - start, which substr cuts down to the rest of
        // the line.
        cells.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return cells;
        start = comma + 1;
    }
}

std::optional<std::uint32_t> Number(std::string_view cell)
{
    std::uint32_t value = 0;
    if (ReadDecimal(cell, value) != TDecimalFault::None)
        return std::nullopt;
    return value;
}

// A run's closing line, "=PAIR" and with outcomes ",CELL..." in the summary's order.
bool ReadClosing(std::string_view line, std::uint64_t pair, bool outcomes,
                 std::optional<experiment::TRunOutcome>& outcome)
{
    line.remove_suffix(1);
    const std::vector<std::string_view> cells = Cells(line.substr(1));
    std::uint64_t kept = 0;
    // The number must be the one expected at this place, so a gap or a repeated run ends the
    // reading.
    if (ReadDecimal(cells[0], kept) != TDecimalFault::None || kept != pair)
        return false;
    if (!outcomes)
        return cells.size() == 1;
    if (cells.size() != 1 + experiment::OutcomeColumns.size())
        return false;
    std::array<std::optional<std::uint32_t>, experiment::OutcomeColumns.size()> v;
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = Number(cells[i + 1]);
        // An empty cell is how Add writes a missing value; anything else that is no number spoils
        // the line.
        if (!v[i] && !cells[i + 1].empty())
            return false;
    }
    // Only cells 0, 7 and 9 may be empty: the step that reached Berta, the half step and the step
    // of the peak.
    if (!v[1] || !v[2] || !v[3] || !v[4] || !v[5] || !v[6] || !v[8] || !v[10])
        return false;
    experiment::TRunOutcome o;
    o.BertaStep = v[0];
    o.Final.Carriers = *v[1];
    o.Final.Deniers = *v[2];
    o.Final.Passive = *v[3];
    o.Final.Untouched = *v[4];
    // Not a column of its own: Berta was reached exactly when a step is given for it.
    o.Final.BertaReached = v[0].has_value();
    o.LastStep = *v[5];
    o.Stopped = *v[6] == 1;
    o.HalfStep = v[7];
    o.PeakDeniers = *v[8];
    o.PeakDeniersStep = v[9];
    o.DenialMajority = *v[10] == 1;
    outcome = o;
    return true;
}

// The counts of a row of the table: its last five cells.
bool ReadCounts(std::string_view row, experiment::TStepCounts& counts)
{
    row.remove_suffix(1);
    const std::vector<std::string_view> cells = Cells(row);
    if (cells.size() != 13)
        return false;
    std::array<std::optional<std::uint32_t>, 5> n;
    for (std::size_t i = 0; i < n.size(); ++i)
        if (!(n[i] = Number(cells[8 + i])))
            return false;
    counts.Carriers = *n[0];
    counts.Deniers = *n[1];
    counts.Passive = *n[2];
    counts.Untouched = *n[3];
    counts.BertaReached = *n[4] == 1;
    return true;
}

} // namespace

// Stays in the output's folder under a hidden name: "out/a.csv" gives
// "out/.a.csv.zirpax-kept-runs".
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

// Closes the file but leaves it on disk for a later --resume; only Remove deletes it.
TKeptRuns::~TKeptRuns()
{
    if (File)
        gzclose(File);
}

// Gives nothing when there is no file or no whole header, and throws when the runs belong to
// another version or command. Start does not repeat these checks, so a resuming caller has to come
// here first, and pass the seed on to Start.
std::optional<std::uint64_t> TKeptRuns::KeptSeed() const
{
    TKeptLines lines(FilePath);
    const std::optional<THeader> header = lines.Exists() ? ReadHeader(lines) : std::nullopt;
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

// Gives the number of runs replayed, so play goes on at pair first + that number. The old file
// stays untouched until the rename: a kill before it leaves the earlier runs where they were.
std::uint64_t TKeptRuns::Start(std::uint64_t seed, bool resume, std::uint64_t first,
                               std::uint64_t end,
                               const std::function<void(const experiment::TRunResult&)>& replay,
                               const experiment::TExperiment& e)
{
    const std::string fresh = FilePath + ".new";
    // gzdopen takes the descriptor over and gzclose closes it; Fd is kept beside it only for
    // fdatasync.
    Fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0 || !(File = gzdopen(Fd, "wb")))
        throw std::runtime_error("cannot keep the runs in " + fresh + ": " + std::strerror(errno));
    Write(std::string(Mark) + "\n" + std::string(KeptVersionPrefix) + Version() + "\n" +
          std::string(CommandPrefix) + Identity + "\n" + std::string(SeedPrefix) +
          std::to_string(seed) + "\n");
    // Read still opens the old file under FilePath, while Write goes to the fresh one.
    const std::uint64_t replayed =
        resume ? Read(first, end, e,
                      [&](const experiment::TRunResult& result, const std::string& record) {
                          Write(record);
                          replay(result);
                      })
               : 0;
    // On disk before the rename, or a good file could be replaced by one whose runs are not
    // written yet. The open stream follows the file to its new name, so Add simply goes on.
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
    std::uint64_t read = 0;
    TKeptLines lines(FilePath);
    if (!lines.Exists() || !ReadHeader(lines))
        return 0;
    // A run counts only once its closing line is whole.
    experiment::TRunResult result;
    std::string record;
    std::string line;
    while (lines.Next(line)) {
        // Runs must follow one another without gaps: with first = 10 and three runs read, the next
        // closing line must be "=13".
        const std::uint64_t pair = first + read;
        if (!line.starts_with('=')) {
            experiment::TStepCounts counts;
            // A bad row ends the reading, and the rows gathered since the last closing line are
            // dropped with it. The runs already handed to the callback stand.
            if (!ReadCounts(line, counts))
                break;
            result.Steps.push_back(counts);
            result.Rows += line;
            record += line;
            continue;
        }
        if (pair >= end || !ReadClosing(line, pair, Outcomes, result.Outcome))
            break;
        result.Pair = pair;
        // Pairs number the runs configuration by configuration: with 100 runs each, pair 205 is
        // run 5 of configuration 2.
        result.Configuration = pair / e.Runs;
        result.Run = pair % e.Runs;
        record += line;
        run(result, record);
        ++read;
        result = {};
        record.clear();
    }
    return read;
}

// The same reading as a resume does, with nothing written or replayed.
std::uint64_t TKeptRuns::Count(std::uint64_t first, std::uint64_t end,
                               const experiment::TExperiment& e) const
{
    return Read(first, end, e, [](const experiment::TRunResult&, const std::string&) {});
}

// Runs have to come in pair order without gaps, since Read stops at the first number out of turn.
// The closing line goes last, so a record cut off midway is recognised as unfinished.
void TKeptRuns::Add(const experiment::TRunResult& result, const std::string& rows,
                    const std::optional<experiment::TRunOutcome>& outcome)
{
    std::string record = Rows ? rows : std::string();
    record.push_back('=');
    record.append(std::to_string(result.Pair));
    if (Outcomes && outcome)
        for (const std::optional<std::uint32_t>& value : experiment::OutcomeValues(*outcome))
            record.append(",").append(value ? std::to_string(*value) : std::string());
    record += '\n';
    Write(record);
    // Not after every run, as each flush waits for the disk and makes the compression worse.
    if (std::chrono::steady_clock::now() - LastFlush >= FlushEvery)
        Flush();
}

// gzwrite gives the number of uncompressed bytes it took, 0 on an error, so anything but the full
// length is a failure.
void TKeptRuns::Write(std::string_view bytes)
{
    if (!bytes.empty() && gzwrite(File, bytes.data(), static_cast<unsigned>(bytes.size())) !=
                              static_cast<int>(bytes.size()))
        throw std::runtime_error("cannot keep the runs in " + FilePath);
}

void TKeptRuns::Flush()
{
    // Whole deflate blocks up to here, on the disk: a kill after this loses nothing before.
    if (gzflush(File, Z_SYNC_FLUSH) != Z_OK || ::fdatasync(Fd) != 0)
        throw std::runtime_error("cannot keep the runs in " + FilePath);
    LastFlush = std::chrono::steady_clock::now();
}

// gzclose writes out what zlib still holds and closes Fd too. With File null, a second Close and
// the destructor do nothing.
void TKeptRuns::Close()
{
    if (File) {
        gzclose(File);
        File = nullptr;
    }
}

// The ".new" file is there only if Start did not reach its rename. Errors are ignored, as either
// file may be absent.
void TKeptRuns::Remove()
{
    Close();
    ::unlink(FilePath.c_str());
    ::unlink((FilePath + ".new").c_str());
}

} // namespace zirpax::tables
