#include "CsvWriter.h"

#include <array>
#include <charconv>

namespace zirpax::batch {

namespace {

// to_chars instead of streams: formatting is a fair share of the work of a run with
// a thousand rows, and it happens on the workers.
char* Put(char* at, char* end, std::uint64_t value, char separator)
{
    at = std::to_chars(at, end, value).ptr;
    *at++ = separator;
    return at;
}

} // namespace

std::string CsvRunPrefix(const TExperiment& e, std::uint64_t run)
{
    std::array<char, 160> buffer{};
    char* const end = buffer.data() + buffer.size();
    char* at = Put(buffer.data(), end, e.Seed, ',');
    for (int value : {e.Persons, e.AntonX, e.AntonY, e.BertaX, e.BertaY})
        at = Put(at, end, static_cast<std::uint64_t>(value), ',');
    at = Put(at, end, run, ',');
    return std::string(buffer.data(), static_cast<std::size_t>(at - buffer.data()));
}

void AppendCsvRows(std::string& out, const TExperiment& e, std::uint64_t run,
                   std::span<const TStepCounts> steps)
{
    // The configuration and run columns are the same on every row of the run.
    const std::string prefix = CsvRunPrefix(e, run);

    std::array<char, 96> row{};
    char* const end = row.data() + row.size();
    std::uint64_t step = 0;
    for (const TStepCounts& c : steps) {
        char* at = Put(row.data(), end, ++step, ',');
        at = Put(at, end, c.Carriers, ',');
        at = Put(at, end, c.Deniers, ',');
        at = Put(at, end, c.Passive, ',');
        at = Put(at, end, c.Untouched, ',');
        *at++ = c.BertaReached ? '1' : '0';
        *at++ = '\n';
        out += prefix;
        out.append(row.data(), static_cast<std::size_t>(at - row.data()));
    }
}

} // namespace zirpax::batch
