#include "Table.h"

#include "ZirpaxVersion.h"

#include <array>
#include <charconv>

namespace zirpax::tables {

namespace {

// to_chars instead of streams: formatting is a fair share of the work of a run with
// a thousand rows, and it happens on the workers.
// A row has room to spare; the separator's place is kept even so.
char* Put(char* at, char* end, std::uint64_t value, char separator)
{
    at = std::to_chars(at, end - 1, value).ptr;
    *at++ = separator;
    return at;
}

} // namespace

std::string ConfigurationColumns(std::uint64_t seed, const TConfiguration& c)
{
    std::string columns = std::to_string(seed) + ',';
    const TStartValues& s = c.Start;
    for (int value : {s.PersonCount, s.AntonX, s.AntonY, s.BertaX, s.BertaY})
        columns.append(std::to_string(value)).push_back(',');
    return columns;
}

std::string RunPrefix(std::uint64_t seed, const TConfiguration& c, std::uint64_t run)
{
    return ConfigurationColumns(seed, c) + std::to_string(run) + ',';
}

void AppendRows(std::string& out, std::uint64_t seed, const TConfiguration& c, std::uint64_t run,
                std::span<const TStepCounts> steps, experiment::TCadence cadence)
{
    // The configuration and run columns are the same on every row of the run.
    const std::string prefix = RunPrefix(seed, c, run);

    std::array<char, 96> row{};
    char* const end = row.data() + row.size();
    const auto last = static_cast<int>(steps.size());
    int step = 0;
    for (const TStepCounts& counts : steps) {
        if (!cadence.Keeps(++step, last))
            continue;
        char* at = Put(row.data(), end, static_cast<std::uint64_t>(step), ',');
        at = Put(at, end, counts.Carriers, ',');
        at = Put(at, end, counts.Deniers, ',');
        at = Put(at, end, counts.Passive, ',');
        at = Put(at, end, counts.Untouched, ',');
        *at++ = counts.BertaReached ? '1' : '0';
        *at++ = '\n';
        out += prefix;
        out.append(row.data(), static_cast<std::size_t>(at - row.data()));
    }
}

std::string VersionLine()
{
    return std::string(VersionPrefix) + ZIRPAX_VERSION + "\n";
}

} // namespace zirpax::tables
