#include "Merge.h"

#include "Table.h"
#include "experiment/ExperimentText.h"
#include "runtime/Decimal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <zlib.h>

namespace zirpax::tables {

namespace {

using experiment::TConfiguration;
using experiment::TExperiment;

// The lines of a table, plain or gzip (zlib reads both), a buffer at a time.
class TLineReader
{
public:
    explicit TLineReader(std::string path) : Path(std::move(path))
    {
        errno = 0;
        File = gzopen(Path.c_str(), "rb");
        if (!File)
            throw EMergeError(Path +
                              ": cannot read: " + (errno ? std::strerror(errno) : "out of memory"));
        gzbuffer(File, 1 << 17);
    }
    ~TLineReader() { gzclose(File); }
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // The next line without its end; false at the end of the file.
    bool Next(std::string_view& line)
    {
        for (;;) {
            const std::size_t end = Buffer.find('\n', Start);
            if (end != std::string::npos) {
                line = std::string_view(Buffer).substr(Start, end - Start);
                Start = end + 1;
                ++Number;
                return true;
            }
            Buffer.erase(0, Start);
            Start = 0;
            if (!Fill()) {
                if (!Buffer.empty())
                    throw EMergeError(Where(Number + 1) + ": the file ends in the middle of a row");
                return false;
            }
        }
    }

    std::uint64_t Line() const { return Number; }
    std::string Where(std::uint64_t line) const { return Path + ":" + std::to_string(line); }
    const std::string& Name() const { return Path; }

private:
    bool Fill()
    {
        std::array<char, 1 << 16> chunk{};
        const int got = gzread(File, chunk.data(), static_cast<unsigned>(chunk.size()));
        int error = Z_OK;
        const char* message = gzerror(File, &error);
        if (got < 0 || (error != Z_OK && error != Z_BUF_ERROR) ||
            (got == 0 && error == Z_BUF_ERROR))
            throw EMergeError(Path + ": cannot read after line " + std::to_string(Number) + ": " +
                              (error == Z_ERRNO ? std::strerror(errno) : message));
        Buffer.append(chunk.data(), static_cast<std::size_t>(got));
        return got > 0;
    }

    std::string Path;
    gzFile File = nullptr;
    std::string Buffer;
    std::size_t Start = 0;
    std::uint64_t Number = 0;
};

// A whole number as the tool writes it: digits, no sign, no leading zero.
bool Canonical(std::string_view text, std::uint64_t& value)
{
    return !(text.size() > 1 && text[0] == '0') && ReadDecimal(text, value) == TDecimalFault::None;
}

std::string Shown(std::string_view line)
{
    return "'" + std::string(line.substr(0, 100)) + (line.size() > 100 ? "...'" : "'");
}

std::string PairName(const TExperiment& e, std::uint64_t pair)
{
    return "run " + std::to_string(pair % e.Runs) + " of " +
           DescribeConfiguration(e.Configuration(pair / e.Runs));
}

TTableInfo ReadHead(const std::string& path)
{
    TLineReader reader(path);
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
    return {path, text.Experiment, shard.Begin(pairs), shard.End(pairs)};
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

std::vector<TTableInfo> PlanMerge(const std::vector<std::string>& paths)
{
    std::vector<TTableInfo> tables;
    for (const std::string& path : paths) {
        TTableInfo info = ReadHead(path);
        if (!tables.empty() && !(info.Experiment == tables.front().Experiment))
            throw EMergeError(path + " and " + tables.front().Path +
                              " are tables of different experiments: their " +
                              Difference(info.Experiment, tables.front().Experiment) + " differ");
        tables.push_back(std::move(info));
    }
    const TExperiment e = tables.front().Experiment;
    std::erase_if(tables, [](const TTableInfo& t) { return t.Begin == t.End; });
    std::ranges::stable_sort(tables, {}, &TTableInfo::Begin);
    std::uint64_t next = 0;
    const TTableInfo* previous = nullptr;
    for (const TTableInfo& table : tables) {
        if (table.Begin > next)
            throw EMergeError("no table holds " + PairName(e, next) + ": a shard is missing");
        if (table.Begin < next)
            throw EMergeError(PairName(e, table.Begin) + " is in both " + previous->Path + " and " +
                              table.Path);
        next = table.End;
        previous = &table;
    }
    if (next < e.Pairs())
        throw EMergeError("no table holds " + PairName(e, next) + ": a shard is missing");
    if (tables.empty())
        tables.push_back(TTableInfo{paths.front(), e, 0, 0});
    return tables;
}

std::uint64_t ReplayTables(const std::vector<TTableInfo>& tables,
                           experiment::TRunConsumer* consumer, const std::atomic<bool>* stop)
{
    std::uint64_t handed = 0;
    experiment::TRunResult result;
    for (const TTableInfo& table : tables) {
        const TExperiment& e = table.Experiment;
        TLineReader reader(table.Path);
        std::string_view line;
        reader.Next(line); // the experiment and the header, read by PlanMerge
        reader.Next(line);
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
                    throw EMergeError(table.Path + ": ends after line " +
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
                experiment::TStepCounts& counts = result.Steps.emplace_back();
                counts.Carriers = static_cast<std::uint32_t>(n[1]);
                counts.Deniers = static_cast<std::uint32_t>(n[2]);
                counts.Passive = static_cast<std::uint32_t>(n[3]);
                counts.Untouched = static_cast<std::uint32_t>(n[4]);
                counts.BertaReached = n[5] == 1;
            }
            if (consumer)
                consumer->Consume(result);
            ++handed;
        }
        if (reader.Next(line))
            throw EMergeError(reader.Where(reader.Line()) +
                              ": a row after the last run the table "
                              "holds (" +
                              PairName(e, table.End - 1) + "): " + Shown(line));
    }
    return handed;
}

} // namespace zirpax::tables
