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

void AppendCsvRows(std::string& out, std::uint64_t seed, std::uint64_t run,
                   std::span<const TStepCounts> steps)
{
    // The seed and run columns are the same on every row of the run.
    std::array<char, 48> prefixBuffer{};
    char* prefixEnd =
        Put(prefixBuffer.data(), prefixBuffer.data() + prefixBuffer.size(), seed, ',');
    prefixEnd = Put(prefixEnd, prefixBuffer.data() + prefixBuffer.size(), run, ',');
    const std::string_view prefix(prefixBuffer.data(),
                                  static_cast<std::size_t>(prefixEnd - prefixBuffer.data()));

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
