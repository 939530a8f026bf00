#include "Merge.h"

#include "CutStreams.h"
#include "Table.h"
#include "experiment/ExperimentText.h"
#include "runtime/Decimal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace zirpax::tables {

namespace {

using experiment::Escaped;
using experiment::Quoted;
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
        std::size_t searched = Start;
        for (;;) {
            const std::size_t end = Buffer.find('\n', searched);
            if (end != std::string::npos && end - Start <= MaxLineLength) {
                line = std::string_view(Buffer).substr(Start, end - Start);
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

    std::uint64_t Line() const { return Number; }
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
    // first two lines again.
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
            Lines->Next(line);
            Lines->Next(line);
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

TTableInfo ReadHead(const std::string& path, std::shared_ptr<TTableInput> input)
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
    if (!reader.Next(line) || std::string(line) + "\n" != TableHeader)
        throw EMergeError(reader.Where(2) + ": the header is not " +
                          std::string(TableHeader.substr(0, TableHeader.size() - 1)));
    const experiment::TShard shard = text.Shard.value_or(experiment::TShard{});
    const std::uint64_t pairs = text.Experiment.Pairs();
    return {path, text.Experiment, shard.Begin(pairs), shard.End(pairs), std::move(input)};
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
    return "configurations";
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
        TTableInfo table = ReadHead(path, std::move(input));
        plan.Files.emplace_back(path, info);
        if (!tables.empty() && !(table.Experiment == tables.front().Experiment))
            throw EMergeError(Escaped(path) + " and " + Escaped(tables.front().Path) +
                              " are tables of different experiments: their " +
                              Difference(table.Experiment, tables.front().Experiment) + " differ");
        table.Input->Park();
        tables.push_back(std::move(table));
    }
    const TExperiment e = tables.front().Experiment;
    // A shard without runs holds its two lines only.
    for (TTableInfo& table : tables)
        if (table.Begin == table.End) {
            TLineReader& reader = table.Input->Resume();
            std::string_view line;
            if (reader.Next(line))
                throw EMergeError(reader.Where(reader.Line()) +
                                  ": a row in a table whose shard holds no runs: " + Shown(line));
            table.Input->Close();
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
        tables.push_back(TTableInfo{paths.front(), e, 0, 0, nullptr});
    return plan;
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
        std::string_view line;
        for (std::uint64_t pair = table.Begin; pair < table.End; ++pair) {
            if (stop && stop->load(std::memory_order_relaxed))
                return handed;
            const TConfiguration c = e.Configuration(pair / e.Runs);
            const std::uint64_t run = pair % e.Runs;
            const std::string prefix = RunPrefix(e.Seed, c, run);
            const auto ordinary = static_cast<std::uint64_t>(OrdinaryCount(c.Start.PersonCount));
            result.Pair = pair;
            result.Configuration = pair / e.Runs;
            result.Run = run;
            result.Steps.clear();
            for (int step = 1; step <= e.Steps; ++step) {
                const std::string expected =
                    "step " + std::to_string(step) + " of " + PairName(e, pair);
                if (!reader.Next(line))
                    throw EMergeError(Escaped(table.Path) + ": ends after line " +
                                      std::to_string(reader.Line()) + ", before " + expected);
                // The columns up to the run are known; the step and counts follow.
                if (!line.starts_with(prefix))
                    throw EMergeError(reader.Where(reader.Line()) + ": " + expected +
                                      " expected, found " + Shown(line));
                std::array<std::uint64_t, 6> n{};
                std::string_view rest = line.substr(prefix.size());
                std::size_t fields = 0;
                bool canonical = true;
                for (; fields < n.size() && canonical; ++fields) {
                    const std::size_t comma = rest.find(',');
                    canonical = Canonical(rest.substr(0, comma), n[fields]) &&
                                (fields + 1 == n.size()) == (comma == std::string_view::npos);
                    rest = comma == std::string_view::npos ? std::string_view()
                                                           : rest.substr(comma + 1);
                }
                if (!canonical || n[0] != static_cast<std::uint64_t>(step))
                    throw EMergeError(reader.Where(reader.Line()) + ": " + expected +
                                      " expected, found " + Shown(line));
                if (n[1] + n[2] + n[3] + n[4] != ordinary || n[5] > 1)
                    throw EMergeError(
                        reader.Where(reader.Line()) + ": the counts do not add up to the " +
                        std::to_string(ordinary) +
                        " ordinary persons or berta_reached is not 0 or 1: " + Shown(line));
                experiment::TStepCounts counts;
                counts.Carriers = static_cast<std::uint32_t>(n[1]);
                counts.Deniers = static_cast<std::uint32_t>(n[2]);
                counts.Passive = static_cast<std::uint32_t>(n[3]);
                counts.Untouched = static_cast<std::uint32_t>(n[4]);
                counts.BertaReached = n[5] == 1;
                if (const std::optional<std::string> why =
                        Impossible(counts, result.Steps.empty() ? nullptr : &result.Steps.back()))
                    throw EMergeError(reader.Where(reader.Line()) + ": " + *why + ": " +
                                      Shown(line));
                result.Steps.push_back(counts);
            }
            consumer.Consume(result);
            ++handed;
        }
        if (reader.Next(line))
            throw EMergeError(reader.Where(reader.Line()) +
                              ": a row after the last run the table "
                              "holds (" +
                              PairName(e, table.End - 1) + "): " + Shown(line));
        table.Input->Close();
    }
    return handed;
}

} // namespace zirpax::tables
