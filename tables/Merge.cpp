#include "Merge.h"

#include "PointsFile.h"
#include "RunRows.h"
#include "Statistics.h"
#include "Summary.h"
#include "Table.h"
#include "experiment/ExperimentText.h"
#include "runtime/Quoted.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zirpax::tables {

using experiment::TExperiment;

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

    TLineSource& Reader() { return *Lines; }
    // Sets the reader aside until Resume, where that costs nothing but reading the
    // first three lines again.
    void Park()
    {
        if (Seekable)
            Lines.reset();
    }
    // The reader, at the first row.
    TLineSource& Resume()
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
        Lines = std::make_unique<TLineSource>(FileBytes(fd, Path, true), Path);
    }

    std::string Path;
    int Fd;
    bool Seekable;
    std::unique_ptr<TLineSource> Lines;
};

namespace {

// What the first three lines of a table or summary say.
struct THead
{
    TTableInfo Info;
    bool Summary = false;
};

THead ReadHead(const std::string& path, std::shared_ptr<TTableInput> input)
{
    TLineSource& reader = input->Reader();
    std::string_view line;
    if (!reader.Next(line) || !line.starts_with(ExperimentPrefix))
        throw EMergeError(reader.Where(1) +
                          ": not a table of zirpax-batch: its first line must be the "
                          "experiment's, '# zirpax-batch --seed ...'");
    // The line is the experiment's command line, read by the command line's grammar.
    experiment::TExperimentText text;
    try {
        text = experiment::ReadExperimentLine(line.substr(ExperimentPrefix.size()), ReadPointsFile);
    } catch (const experiment::EExperimentFault& e) {
        throw EMergeError(reader.Where(1) + ": the experiment's line is malformed: " + e.what());
    }
    // Rows of another version may mean other draws or columns: never mixed.
    const std::string version = VersionLine();
    const bool read = reader.Next(line);
    if (read && line.starts_with(VersionPrefix) && std::string(line) + "\n" != version) {
        const std::string_view theirs = line.substr(VersionPrefix.size());
        throw EMergeError(reader.Where(2) + ": written by zirpax-batch " + Escaped(theirs) + ", " +
                          OtherVersion(theirs) + ": merge the tables with the version that " +
                          "played them, or play the shards again with this one");
    }
    if (!read || std::string(line) + "\n" != version)
        throw EMergeError(reader.Where(2) + ": not written by this version, " +
                          version.substr(2, version.size() - 3) + " (found " + Shown(line) +
                          "): merge the tables with the version that played them");
    const bool summary = reader.Next(line) && std::string(line) + "\n" == SummaryHeader();
    if (std::string(line) + "\n" == StatisticsHeader())
        throw EMergeError(reader.Where(3) +
                          ": a table of statistics, which merge makes from the shards' tables "
                          "(--statistics): give the tables, and their summaries where they "
                          "are thinned");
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
    const int fd = CheckedInput(path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                                            : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC),
                                path, info);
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
    TLineSource& reader = file.Input->Resume();
    std::string_view line;
    if (reader.Next(line))
        throw EMergeError(reader.Where(reader.Line()) + ": a row in a " + kind +
                          " whose shard holds no runs: " + Shown(line));
    file.Input->Close();
}

// Opens and reads the heads of every file, in the order given, into the tables and the
// summaries of one experiment.
void ReadHeads(const std::vector<std::string>& paths, TMergePlan& plan,
               std::vector<TTableInfo>& summaries)
{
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
}

// A summary brings the outcomes of the runs of the table of its shard.
void PairSummaries(std::vector<TTableInfo>& tables, std::vector<TTableInfo>& summaries)
{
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
}

// Sets the tables in the experiment's order, leaving out those without runs, and checks
// that they hold each of its pairs exactly once.
void OrderTables(std::vector<TTableInfo>& tables, const TExperiment& e)
{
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
}

} // namespace

TMergePlan PlanMerge(const std::vector<std::string>& paths)
{
    AllowDescriptors(paths.size());
    if (std::ranges::count(paths, "-") > 1)
        throw EMergeError("TABLE: '-' (standard input) is given more than once; it can be read "
                          "once");
    TMergePlan plan;
    std::vector<TTableInfo> summaries;
    ReadHeads(paths, plan, summaries);
    if (plan.Tables.empty())
        throw EMergeError("TABLE: no table among the files given, only summaries: give the "
                          "tables the shards wrote with --csv");
    const TExperiment e = plan.Tables.front().Experiment;
    PairSummaries(plan.Tables, summaries);
    OrderTables(plan.Tables, e);
    if (plan.Tables.empty())
        plan.Tables.push_back(TTableInfo{paths.front(), e, 0, 0, nullptr, {}});
    return plan;
}

bool HaveOutcomes(const TMergePlan& plan)
{
    return plan.Tables.front().Experiment.Measure.KeepsAll() ||
           std::ranges::all_of(plan.Tables,
                               [](const TTableInfo& t) { return t.Begin == t.End || t.Summary; });
}

std::uint64_t ReplayTables(const TMergePlan& plan, experiment::TRunConsumer& consumer,
                           const std::atomic<bool>* stop)
{
    std::uint64_t handed = 0;
    experiment::TRunResult result;
    for (const TTableInfo& table : plan.Tables) {
        if (!table.Input)
            continue;
        const TExperiment& e = table.Experiment;
        TLineSource& reader = table.Input->Resume();
        TLineSource* summary = table.Summary ? &table.Summary->Input->Resume() : nullptr;
        std::string_view line;
        for (std::uint64_t pair = table.Begin; pair < table.End; ++pair) {
            if (stop && stop->load(std::memory_order_relaxed))
                return handed;
            ReadRun(reader, summary, e, pair, result);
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
