#include "Merge.h"

#include "CutStreams.h"
#include "Summary.h"
#include "Table.h"
#include "experiment/ExperimentText.h"
#include "runtime/Decimal.h"
#include "runtime/Quoted.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace zirpax::tables {

namespace {

using experiment::TConfiguration;
using experiment::TExperiment;

// The lines of a table, plain or gzip (zlib tells them apart by the first bytes),
// read from a descriptor a buffer at a time; a line is bounded by MaxLineLength.
class TLineReader
{
public:
    // Takes `fd` over.
    TLineReader(int fd, std::string path) : Path(std::move(path)), Fd(fd)
    {
        errno = 0;
        WatchStream(fd);
        File = gzdopen(fd, "rb");
        if (!File) {
            UnwatchStream(fd);
            ::close(fd);
            throw EMergeError(Escaped(Path) +
                              ": cannot read: " + (errno ? std::strerror(errno) : "out of memory"));
        }
        gzbuffer(File, 1 << 16);
    }
    ~TLineReader()
    {
        UnwatchStream(Fd);
        gzclose(File);
    }
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // The next line without its end; false at the end of the file.
    bool Next(std::string_view& line)
    {
        if (Again) {
            Again = false;
            line = Last;
            ++Number;
            return true;
        }
        std::size_t searched = Start;
        for (;;) {
            const std::size_t end = Buffer.find('\n', searched);
            if (end != std::string::npos && end - Start <= MaxLineLength) {
                line = std::string_view(Buffer).substr(Start, end - Start);
                Last = line;
                Start = end + 1;
                ++Number;
                return true;
            }
            if (Buffer.size() - Start > MaxLineLength)
                throw EMergeError(Where(Number + 1) + ": the line is longer than " +
                                  std::to_string(MaxLineLength) +
                                  " bytes, which no row of a table is");
            Buffer.erase(0, Start);
            Start = 0;
            searched = Buffer.size();
            if (!Fill()) {
                if (!Buffer.empty())
                    throw EMergeError(Where(Number + 1) + ": the file ends in the middle of a row");
                return false;
            }
        }
    }

    // Gives the last line again on the next call: a run's rows end where a row of
    // another run begins. The buffer keeps that line until the next call.
    void PutBack()
    {
        Again = true;
        --Number;
    }

    std::uint64_t Line() const { return Number; }
    std::string Name() const { return Escaped(Path); }
    std::string Where(std::uint64_t line) const
    {
        return Escaped(Path) + ":" + std::to_string(line);
    }

private:
    bool Fill()
    {
        std::array<char, 1 << 15> chunk{};
        errno = 0;
        const int got = gzread(File, chunk.data(), static_cast<unsigned>(chunk.size()));
        int error = Z_OK;
        const char* message = gzerror(File, &error);
        if (got < 0 || (error != Z_OK && error != Z_BUF_ERROR) ||
            (got == 0 && error == Z_BUF_ERROR))
            throw EMergeError(ReadFault(error, message));
        Buffer.append(chunk.data(), static_cast<std::size_t>(got));
        return got > 0;
    }

    // Where reading stopped and why, the file named once (zlib's own message starts
    // with its name of the descriptor) and no line 0.
    std::string ReadFault(int error, const char* message) const
    {
        const std::string where = Escaped(Path) + ": cannot read" +
                                  (Number == 0 ? "" : " after line " + std::to_string(Number));
        if (error == Z_ERRNO)
            return where + ": " + std::strerror(errno);
        std::string_view why = message;
        if (const std::size_t own = why.find(">: "); own != std::string_view::npos)
            why.remove_prefix(own + 3);
        if (error == Z_DATA_ERROR)
            return where + ": corrupt gzip data (" + std::string(why) + ")";
        return where + ": " + std::string(why);
    }

    std::string Path;
    int Fd;
    gzFile File = nullptr;
    std::string Buffer;
    std::size_t Start = 0;
    std::uint64_t Number = 0;
    std::string_view Last;
    bool Again = false;
};

} // namespace

// A table opened once. A regular file's reader is set aside after its first lines and
// made again from its start when its turn comes, so that many shards do not hold a
// buffer each; a pipe's reader is kept, as its bytes come only once.
class TTableInput
{
public:
    TTableInput(std::string path, int fd, bool seekable)
        : Path(std::move(path)), Fd(fd), Seekable(seekable)
    {
        Open();
    }
    ~TTableInput() { ::close(Fd); }
    TTableInput(const TTableInput&) = delete;
    TTableInput& operator=(const TTableInput&) = delete;

    TLineReader& Reader() { return *Lines; }
    // Sets the reader aside until Resume, where that costs nothing but reading the
    // first three lines again.
    void Park()
    {
        if (Seekable)
            Lines.reset();
    }
    // The reader, at the first row.
    TLineReader& Resume()
    {
        if (!Lines) {
            if (::lseek(Fd, 0, SEEK_SET) != 0)
                throw EMergeError(Escaped(Path) + ": cannot read: " + std::strerror(errno));
            Open();
            std::string_view line;
            for (int i = 0; i < 3; ++i)
                Lines->Next(line); // the experiment, the version and the header
        }
        return *Lines;
    }
    void Close() { Lines.reset(); }

private:
    void Open()
    {
        const int fd = ::fcntl(Fd, F_DUPFD_CLOEXEC, 3);
        if (fd < 0)
            throw EMergeError(Escaped(Path) + ": cannot read: " + std::strerror(errno));
        Lines = std::make_unique<TLineReader>(fd, Path);
    }

    std::string Path;
    int Fd;
    bool Seekable;
    std::unique_ptr<TLineReader> Lines;
};

namespace {

// A whole number as the tool writes it: digits, no sign, no leading zero.
bool Canonical(std::string_view text, std::uint64_t& value)
{
    return !(text.size() > 1 && text[0] == '0') && ReadDecimal(text, value) == TDecimalFault::None;
}

std::string Shown(std::string_view line)
{
    return "'" + Escaped(line.substr(0, 100)) + (line.size() > 100 ? "...'" : "'");
}

std::string PairName(const TExperiment& e, std::uint64_t pair)
{
    return "run " + std::to_string(pair % e.Runs) + " of " +
           DescribeConfiguration(e.Configuration(pair / e.Runs));
}

// What the first three lines of a table or summary say.
struct THead
{
    TTableInfo Info;
    bool Summary = false;
};

THead ReadHead(const std::string& path, std::shared_ptr<TTableInput> input)
{
    TLineReader& reader = input->Reader();
    std::string_view line;
    if (!reader.Next(line) || !line.starts_with(ExperimentPrefix))
        throw EMergeError(reader.Where(1) +
                          ": not a table of zirpax-batch: its first line must be the "
                          "experiment's, '# zirpax-batch --seed ...'");
    // The line is the experiment's command line, read by the command line's grammar.
    experiment::TExperimentText text;
    try {
        text = experiment::ReadExperimentLine(line.substr(ExperimentPrefix.size()));
    } catch (const experiment::EExperimentFault& e) {
        throw EMergeError(reader.Where(1) + ": the experiment's line is malformed: " + e.what());
    }
    // Rows of another version may mean other draws or columns: never mixed.
    const std::string version = VersionLine();
    if (!reader.Next(line) || std::string(line) + "\n" != version)
        throw EMergeError(reader.Where(2) + ": not written by this version, " +
                          version.substr(2, version.size() - 3) + " (found " + Shown(line) +
                          "): merge the tables with the version that played them");
    const bool summary = reader.Next(line) && std::string(line) + "\n" == SummaryHeader();
    if (!summary && std::string(line) + "\n" != TableHeader)
        throw EMergeError(reader.Where(3) + ": the header is not " +
                          std::string(TableHeader.substr(0, TableHeader.size() - 1)));
    const experiment::TShard shard = text.Shard.value_or(experiment::TShard{});
    const std::uint64_t pairs = text.Experiment.Pairs();
    return {{path, text.Experiment, shard.Begin(pairs), shard.End(pairs), std::move(input), {}},
            summary};
}

// Opens a table once: "-" is standard input.
std::shared_ptr<TTableInput> OpenTable(const std::string& path, struct stat& info)
{
    const int fd = path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                               : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw EMergeError(Escaped(path) + ": cannot read: " + std::strerror(errno));
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw EMergeError(Escaped(path) + ": cannot read: " + std::strerror(error));
    }
    return std::make_shared<TTableInput>(path, fd, S_ISREG(info.st_mode));
}

// Each table keeps a descriptor open until its turn; a merge of many shards may need
// more than the usual soft limit, up to the hard one.
void AllowDescriptors(std::size_t tables)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < tables + 64 &&
        limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, tables + 64);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// What differs between two experiments, for the message.
std::string Difference(const TExperiment& a, const TExperiment& b)
{
    if (a.Seed != b.Seed)
        return "seeds " + std::to_string(a.Seed) + " and " + std::to_string(b.Seed);
    if (a.Steps != b.Steps)
        return "steps " + std::to_string(a.Steps) + " and " + std::to_string(b.Steps);
    if (a.Runs != b.Runs)
        return "runs " + std::to_string(a.Runs) + " and " + std::to_string(b.Runs);
    // Configurations alike but played or kept another way: saying so spares a search.
    if (a.StopWhen != b.StopWhen)
        return "stop conditions (--stop-when)";
    if (!(a.Measure == b.Measure))
        return "kept steps (--every, --final)";
    return "configurations";
}

// A shard without runs holds its two comment lines and its header only; nothing in it
// is left to read.
void ExpectNoRows(TTableInfo& file, const char* kind)
{
    TLineReader& reader = file.Input->Resume();
    std::string_view line;
    if (reader.Next(line))
        throw EMergeError(reader.Where(reader.Line()) + ": a row in a " + kind +
                          " whose shard holds no runs: " + Shown(line));
    file.Input->Close();
}

} // namespace

TMergePlan PlanMerge(const std::vector<std::string>& paths)
{
    AllowDescriptors(paths.size());
    if (std::ranges::count(paths, "-") > 1)
        throw EMergeError("TABLE: '-' (standard input) is given more than once; it can be read "
                          "once");
    TMergePlan plan;
    std::vector<TTableInfo>& tables = plan.Tables;
    std::vector<TTableInfo> summaries;
    for (const std::string& path : paths) {
        struct stat info
        {
        };
        std::shared_ptr<TTableInput> input = OpenTable(path, info);
        // A stream's bytes come once: two names of one pipe would each get a part.
        for (const auto& [earlier, file] : plan.Files)
            if (!S_ISREG(info.st_mode) && file.st_dev == info.st_dev && file.st_ino == info.st_ino)
                throw EMergeError("TABLE: " + Quoted(path) + " and " + Quoted(earlier) +
                                  " are one stream, which can be read once");
        THead head = ReadHead(path, std::move(input));
        plan.Files.emplace_back(path, info);
        const TTableInfo* first = !tables.empty()      ? &tables.front()
                                  : !summaries.empty() ? &summaries.front()
                                                       : nullptr;
        if (first && !(head.Info.Experiment == first->Experiment))
            throw EMergeError(Escaped(path) + " and " + Escaped(first->Path) +
                              " are tables of different experiments: their " +
                              Difference(head.Info.Experiment, first->Experiment) + " differ");
        head.Info.Input->Park();
        (head.Summary ? summaries : tables).push_back(std::move(head.Info));
    }
    if (tables.empty())
        throw EMergeError("TABLE: no table among the files given, only summaries: give the "
                          "tables the shards wrote with --csv");
    const TExperiment e = tables.front().Experiment;
    // A summary brings the outcomes of the runs of the table of its shard.
    for (TTableInfo& summary : summaries) {
        // An empty shard's summary holds no runs: nothing to pair (empty shards share
        // one range).
        if (summary.Begin == summary.End) {
            ExpectNoRows(summary, "summary");
            continue;
        }
        const auto table = std::ranges::find_if(tables, [&](const TTableInfo& t) {
            return t.Begin == summary.Begin && t.End == summary.End;
        });
        if (table == tables.end())
            throw EMergeError(Escaped(summary.Path) +
                              " is the summary of a shard whose table is not given");
        if (table->Summary)
            throw EMergeError(Escaped(summary.Path) + " and " + Escaped(table->Summary->Path) +
                              " are summaries of one shard");
        table->Summary = std::make_shared<TTableInfo>(std::move(summary));
    }
    // A shard without runs holds its two lines only.
    for (TTableInfo& table : tables)
        if (table.Begin == table.End) {
            ExpectNoRows(table, "table");
            if (table.Summary)
                table.Summary->Input->Close();
        }
    std::erase_if(tables, [](const TTableInfo& t) { return t.Begin == t.End; });
    std::ranges::stable_sort(tables, {}, &TTableInfo::Begin);
    std::uint64_t next = 0;
    const TTableInfo* previous = nullptr;
    for (const TTableInfo& table : tables) {
        if (table.Begin > next)
            throw EMergeError("no table holds " + PairName(e, next) + ": a shard is missing");
        if (table.Begin < next)
            throw EMergeError(PairName(e, table.Begin) + " is in both " + Escaped(previous->Path) +
                              " and " + Escaped(table.Path));
        next = table.End;
        previous = &table;
    }
    if (next < e.Pairs())
        throw EMergeError("no table holds " + PairName(e, next) + ": a shard is missing");
    if (tables.empty())
        tables.push_back(TTableInfo{paths.front(), e, 0, 0, nullptr, {}});
    return plan;
}

bool HaveOutcomes(const TMergePlan& plan)
{
    return plan.Tables.front().Experiment.Measure.KeepsAll() ||
           std::ranges::all_of(plan.Tables,
                               [](const TTableInfo& t) { return t.Begin == t.End || t.Summary; });
}

namespace {

// What the model keeps in every run, checked against a row and the one before it:
// the flag never falls, a denier needs the rumour to have reached Berta, and once it
// has, every cell with more deniers than carriers denies, so nobody is passive.
std::optional<std::string> Impossible(const experiment::TStepCounts& row,
                                      const experiment::TStepCounts* before)
{
    if (before && before->BertaReached && !row.BertaReached)
        return "berta_reached falls from 1 to 0, which it never does within a run";
    if (!row.BertaReached && row.Deniers > 0)
        return "deniers before the rumour reached Berta, which no run has";
    if (row.BertaReached && row.Passive > 0)
        return "passive persons after the rumour reached Berta, which no run has";
    return std::nullopt;
}

} // namespace

namespace {

// The comma-separated whole numbers after a row's known columns, each written as the
// tool writes it; an empty cell only where `empty` allows it. False when they are not.
template <std::size_t N>
bool ReadCells(std::string_view rest, std::array<std::optional<std::uint64_t>, N>& cells,
               bool empty)
{
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t comma = rest.find(',');
        if ((i + 1 == N) != (comma == std::string_view::npos))
            return false;
        const std::string_view cell = rest.substr(0, comma);
        std::uint64_t value = 0;
        if (cell.empty() && empty)
            cells[i].reset();
        else if (Canonical(cell, value))
            cells[i] = value;
        else
            return false;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return true;
}

// The step after `step` that the cadence keeps in any case, or none (--final).
std::optional<int> NextKept(const experiment::TCadence& cadence, int step)
{
    if (cadence.Final)
        return std::nullopt;
    return (step / cadence.Every + 1) * cadence.Every;
}

// One run's rows and what was read about them.
struct TRunRows
{
    std::vector<int> StepNumbers;
    std::uint64_t LastLine = 0;
};

// Reads the rows of one run: as many as start with its columns, each at a step its
// cadence keeps.
TRunRows ReadRunRows(TLineReader& reader, const TExperiment& e, std::uint64_t pair,
                     experiment::TRunResult& result)
{
    const TConfiguration c = e.Configuration(pair / e.Runs);
    const std::string prefix = RunPrefix(e.Seed, c, pair % e.Runs);
    const auto ordinary = static_cast<std::uint64_t>(OrdinaryCount(c.Start.PersonCount));
    TRunRows rows;
    std::string_view line;
    bool offCadence = false; // a last step played that the cadence does not keep
    for (;;) {
        const int previous = rows.StepNumbers.empty() ? 0 : rows.StepNumbers.back();
        if (previous == e.Steps || offCadence)
            break; // the run is complete
        const std::optional<int> next = NextKept(e.Measure, previous);
        const std::string expected = (next ? "step " + std::to_string(std::min(*next, e.Steps))
                                           : std::string("the last step played")) +
                                     " of " + PairName(e, pair);
        const bool more = reader.Next(line);
        // Another run's row, or the end: this run ended, which only a stop condition
        // allows before its last step.
        if (!(more && line.starts_with(prefix)) && !rows.StepNumbers.empty() &&
            !e.StopWhen.empty()) {
            if (more)
                reader.PutBack();
            break;
        }
        if (!more)
            throw EMergeError(reader.Name() + ": ends after line " + std::to_string(reader.Line()) +
                              ", before " + expected);
        std::array<std::optional<std::uint64_t>, 6> n{};
        if (!line.starts_with(prefix) || !ReadCells(line.substr(prefix.size()), n, false))
            throw EMergeError(reader.Where(reader.Line()) + ": " + expected + " expected, found " +
                              Shown(line));
        const std::uint64_t step = *n[0];
        // A kept step, or once the last step played: before the next kept step, or the
        // one row of --final.
        const bool kept = next && step == static_cast<std::uint64_t>(*next);
        const bool last = step > static_cast<std::uint64_t>(previous) &&
                          (!next || step < static_cast<std::uint64_t>(*next));
        if (step > static_cast<std::uint64_t>(e.Steps) || !(kept || last))
            throw EMergeError(reader.Where(reader.Line()) + ": " + expected + " expected, found " +
                              Shown(line));
        offCadence = !kept;
        if (*n[1] + *n[2] + *n[3] + *n[4] != ordinary || *n[5] > 1)
            throw EMergeError(reader.Where(reader.Line()) + ": the counts do not add up to the " +
                              std::to_string(ordinary) +
                              " ordinary persons or berta_reached is not 0 or 1: " + Shown(line));
        experiment::TStepCounts counts;
        counts.Carriers = static_cast<std::uint32_t>(*n[1]);
        counts.Deniers = static_cast<std::uint32_t>(*n[2]);
        counts.Passive = static_cast<std::uint32_t>(*n[3]);
        counts.Untouched = static_cast<std::uint32_t>(*n[4]);
        counts.BertaReached = *n[5] == 1;
        // Holds between any two rows of a run, kept steps or not.
        if (const std::optional<std::string> why =
                Impossible(counts, result.Steps.empty() ? nullptr : &result.Steps.back()))
            throw EMergeError(reader.Where(reader.Line()) + ": " + *why + ": " + Shown(line));
        result.Steps.push_back(counts);
        rows.StepNumbers.push_back(static_cast<int>(step));
        rows.LastLine = reader.Line();
        result.Rows.append(line).push_back('\n');
    }
    if (rows.StepNumbers.empty())
        throw EMergeError(reader.Name() + ": ends after line " + std::to_string(reader.Line()) +
                          ", before the rows of " + PairName(e, pair));
    return rows;
}

// A run that ended before --steps must have met a stop condition at its last step, and
// with every step kept, at no step before. Conditions on the history (unchanged:K) are
// checked only where every step is kept.
void CheckWhereTheRunEnded(const TLineReader& reader, const TExperiment& e, std::uint64_t pair,
                           const TRunRows& rows, const experiment::TRunResult& result)
{
    const TConfiguration c = e.Configuration(pair / e.Runs);
    const int last = rows.StepNumbers.back();
    const auto ordinary = static_cast<std::uint32_t>(OrdinaryCount(c.Start.PersonCount));
    const std::string where = reader.Where(rows.LastLine) + ": " + PairName(e, pair);
    std::vector<experiment::TStopCondition> conditions = e.StopWhen;
    const bool history = std::ranges::any_of(conditions, [](const auto& condition) {
        return condition.Kind == experiment::TStopCondition::TKind::Unchanged;
    });
    if (e.Measure.KeepsAll()) {
        experiment::TStopTest test(conditions, ordinary);
        bool held = false;
        for (std::size_t i = 0; i < result.Steps.size(); ++i) {
            if (held)
                throw EMergeError(where + " plays on after step " + std::to_string(i) +
                                  ", where a --stop-when condition holds");
            held = test.Holds(result.Steps[i]);
        }
        if (last < e.Steps && !held)
            throw EMergeError(where + " ends at step " + std::to_string(last) + ", before step " +
                              std::to_string(e.Steps) + ", where no --stop-when condition holds");
        return;
    }
    std::erase_if(conditions, [](const auto& condition) {
        return condition.Kind == experiment::TStopCondition::TKind::Unchanged;
    });
    if (last < e.Steps && !history &&
        !experiment::TStopTest(conditions, ordinary).Holds(result.Steps.back()))
        throw EMergeError(where + " ends at step " + std::to_string(last) + ", before step " +
                          std::to_string(e.Steps) + ", where no --stop-when condition holds");
}

// Whether a run's outcomes fit the steps its thinned table kept: what those rows show
// of Berta's step, the half step, the peak of the deniers, the denial's majority and a
// stop, as OutcomeOf would have found it. Outcomes between two kept steps stay unseen.
bool FitsKeptRows(const experiment::TRunOutcome& o, const std::vector<int>& at,
                  std::span<const experiment::TStepCounts> steps,
                  std::vector<experiment::TStopCondition> conditions)
{
    const experiment::TStepCounts& f = steps.back();
    const std::uint64_t ordinary = std::uint64_t{f.Carriers} + f.Deniers + f.Passive + f.Untouched;
    const auto isBefore = [](int step, const std::optional<std::uint32_t>& first) {
        return !first || static_cast<std::uint32_t>(step) < *first;
    };
    const auto within = [&](const std::optional<std::uint32_t>& step) {
        return !step || (*step >= 1 && *step <= o.LastStep);
    };
    if (!within(o.BertaStep) || !within(o.HalfStep) || !within(o.PeakDeniersStep) ||
        (o.PeakDeniers > 0) != o.PeakDeniersStep.has_value() ||
        o.DenialMajority != (2 * std::uint64_t{f.Deniers} > ordinary))
        return false;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const experiment::TStepCounts& c = steps[i];
        const bool half = 2 * std::uint64_t{c.Carriers} > ordinary;
        if (c.BertaReached == isBefore(at[i], o.BertaStep) ||
            (half && isBefore(at[i], o.HalfStep)) ||
            (o.HalfStep && static_cast<std::uint32_t>(at[i]) == *o.HalfStep && !half) ||
            c.Deniers > o.PeakDeniers ||
            (c.Deniers == o.PeakDeniers && o.PeakDeniers > 0 &&
             isBefore(at[i], o.PeakDeniersStep)) ||
            (o.PeakDeniersStep && static_cast<std::uint32_t>(at[i]) == *o.PeakDeniersStep &&
             c.Deniers != o.PeakDeniers))
            return false;
    }
    // Whether K steps went unchanged needs every step; the other conditions need only
    // the last.
    const bool unchanged = std::ranges::any_of(conditions, [](const auto& condition) {
        return condition.Kind == experiment::TStopCondition::TKind::Unchanged;
    });
    return unchanged ||
           o.Stopped ==
               experiment::TStopTest(conditions, static_cast<std::uint32_t>(ordinary)).Holds(f);
}

// Reads the run's row of its shard's summary, after any statistics rows before it, and
// checks it against the rows of the table.
experiment::TRunOutcome ReadOutcome(TLineReader& summary, const TExperiment& e, std::uint64_t pair,
                                    const TRunRows& rows, const experiment::TRunResult& result)
{
    const TConfiguration c = e.Configuration(pair / e.Runs);
    const std::string prefix = RunPrefix(e.Seed, c, pair % e.Runs) + ',';
    // A statistics row, of this configuration or the one before, has an empty run cell.
    const auto statistics = [](std::string_view row) {
        std::size_t at = 0;
        for (int comma = 0; comma < 6 && at != std::string_view::npos; ++comma)
            at = row.find(',', at == 0 ? 0 : at + 1);
        return at != std::string_view::npos && row.substr(at + 1).starts_with(',');
    };
    std::string_view line;
    while (summary.Next(line) && statistics(line)) {
    }
    std::array<std::optional<std::uint64_t>, experiment::OutcomeColumns.size()> v{};
    if (!line.starts_with(prefix) || !ReadCells(line.substr(prefix.size()), v, true) || !v[1] ||
        !v[5] || !v[6] || *v[6] > 1 || !v[8] || !v[10] || *v[10] > 1)
        throw EMergeError(summary.Where(summary.Line()) + ": the summary's row of " +
                          PairName(e, pair) + " expected, found " + Shown(line));
    const auto step = [](const std::optional<std::uint64_t>& value) {
        return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value))
                     : std::nullopt;
    };
    experiment::TRunOutcome outcome{.BertaStep = step(v[0]),
                                    .Final = result.Steps.back(),
                                    .LastStep = static_cast<std::uint32_t>(*v[5]),
                                    .Stopped = *v[6] == 1,
                                    .HalfStep = step(v[7]),
                                    .PeakDeniers = static_cast<std::uint32_t>(*v[8]),
                                    .PeakDeniersStep = step(v[9]),
                                    .DenialMajority = *v[10] == 1};
    const bool sameEnd = outcome.LastStep == static_cast<std::uint32_t>(rows.StepNumbers.back()) &&
                         experiment::OutcomeValues(outcome)[1] == step(v[1]) &&
                         experiment::OutcomeValues(outcome)[2] == step(v[2]) &&
                         experiment::OutcomeValues(outcome)[3] == step(v[3]) &&
                         experiment::OutcomeValues(outcome)[4] == step(v[4]);
    if (!sameEnd ||
        (e.Measure.KeepsAll() ? !(outcome == experiment::OutcomeOf(result.Steps, e.StopWhen))
                              : !FitsKeptRows(outcome, rows.StepNumbers, result.Steps, e.StopWhen)))
        throw EMergeError(summary.Where(summary.Line()) + ": the summary's row of " +
                          PairName(e, pair) +
                          " does not agree with its table's rows: " + Shown(line));
    return outcome;
}

} // namespace

std::uint64_t ReplayTables(const TMergePlan& plan, experiment::TRunConsumer& consumer,
                           const std::atomic<bool>* stop)
{
    std::uint64_t handed = 0;
    experiment::TRunResult result;
    for (const TTableInfo& table : plan.Tables) {
        if (!table.Input)
            continue;
        const TExperiment& e = table.Experiment;
        TLineReader& reader = table.Input->Resume();
        TLineReader* summary = table.Summary ? &table.Summary->Input->Resume() : nullptr;
        std::string_view line;
        for (std::uint64_t pair = table.Begin; pair < table.End; ++pair) {
            if (stop && stop->load(std::memory_order_relaxed))
                return handed;
            result.Pair = pair;
            result.Configuration = pair / e.Runs;
            result.Run = pair % e.Runs;
            result.Steps.clear();
            result.Rows.clear();
            result.Outcome.reset();
            const TRunRows rows = ReadRunRows(reader, e, pair, result);
            CheckWhereTheRunEnded(reader, e, pair, rows, result);
            if (summary)
                result.Outcome = ReadOutcome(*summary, e, pair, rows, result);
            consumer.Consume(result);
            ++handed;
        }
        if (reader.Next(line))
            throw EMergeError(reader.Where(reader.Line()) +
                              ": a row after the last run the table holds (" +
                              PairName(e, table.End - 1) + "): " + Shown(line));
        table.Input->Close();
        if (summary)
            table.Summary->Input->Close();
    }
    return handed;
}

} // namespace zirpax::tables
