/*
 * Formats and parses the rows of the per-step table, and supplies the column prefixes, number rule
 * and version text used around them. AppendRows builds a run's prefix once and lets
 * TTableRow::Write add the changing cells after it, while TTableRow::Read expects the cells with
 * the prefix and the line's end already removed. Canonical decides which numbers are accepted, in
 * cells and in version numbers alike.
 */
#include "Table.h"

#include "ZirpaxVersion.h"
#include "runtime/Decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace zirpax::tables {

namespace {

// to_chars instead of streams: formatting is a fair share of the work of a run with
// a thousand rows, and it happens on the workers.
// A row has room to spare; the separator's place is kept even so.
char* Put(char* at, char* end, std::uint64_t value, char separator)
{
    // With `end - 1` as the limit, a number that does not fit leaves the pointer there, and the
    // separator still has a byte.
    at = std::to_chars(at, end - 1, value).ptr;
    *at++ = separator;
    return at;
}

} // namespace

// Built at program start, so the initializer of a static object in another source file must not
// rely on it.
const std::string TableHeader =
    Columns(RunColumnNames) + "," + Columns(TTableRow::ColumnNames) + "\n";

std::string ConfigurationColumns(std::uint64_t point, std::uint64_t seed, const TConfiguration& c)
{
    // The values must stay in the order of ConfigurationColumnNames. Point 0 with seed 7, 100
    // persons, Anton at 3,4 and Berta at 50,60 gives "0,7,100,3,4,50,60,".
    std::string columns = std::to_string(point) + ',' + std::to_string(seed) + ',';
    const TStartValues& s = c.Start;
    for (int value : {s.PersonCount, s.AntonX, s.AntonY, s.BertaX, s.BertaY})
        columns.append(std::to_string(value)).push_back(',');
    return columns;
}

std::string RunPrefix(std::uint64_t point, std::uint64_t seed, const TConfiguration& c,
                      std::uint64_t run)
{
    // The closing comma matters to readers that test with starts_with: the prefix of run 1 ends in
    // ",1," and so does not match a row of run 12.
    return ConfigurationColumns(point, seed, c) + std::to_string(run) + ',';
}

void TTableRow::Write(std::string& out) const
{
    // A step has at most 20 digits and a 32-bit count at most 10, so with five commas, the flag
    // and the newline a row needs at most 20 + 40 + 7 = 67 bytes.
    std::array<char, 96> row{};
    char* const end = row.data() + row.size();
    char* at = Put(row.data(), end, Step, ',');
    at = Put(at, end, Counts.Carriers, ',');
    at = Put(at, end, Counts.Deniers, ',');
    at = Put(at, end, Counts.Passive, ',');
    at = Put(at, end, Counts.Untouched, ',');
    *at++ = Counts.BertaReached ? '1' : '0';
    *at++ = '\n';
    out.append(row.data(), static_cast<std::size_t>(at - row.data()));
}

TTableRow::TFault TTableRow::Read(std::string_view cells, std::uint64_t ordinary, TTableRow& row)
{
    std::array<std::uint64_t, ColumnNames.size()> n{};
    for (std::size_t i = 0; i < n.size(); ++i) {
        const std::size_t comma = cells.find(',');
        if ((i + 1 == n.size()) != (comma == std::string_view::npos) ||
            !Canonical(cells.substr(0, comma), n[i]))
            return TFault::NotOurs;
        cells.remove_prefix(comma == std::string_view::npos ? cells.size() : comma + 1);
    }
    // Set before the counts are judged, because TRunReading::Row checks the step first and reports
    // a misplaced row ahead of counts that do not add up.
    row.Step = n[0];
    // Each count at most `ordinary` first, so that their sum cannot wrap round to it.
    if (std::ranges::any_of(std::span(n).subspan(1, 4), [&](auto c) { return c > ordinary; }) ||
        n[1] + n[2] + n[3] + n[4] != ordinary || n[5] > 1)
        return TFault::DoesNotAddUp;
    // Each count is at most `ordinary`, which a persons count bounds.
    row.Counts.Carriers = static_cast<std::uint32_t>(n[1]);
    row.Counts.Deniers = static_cast<std::uint32_t>(n[2]);
    row.Counts.Passive = static_cast<std::uint32_t>(n[3]);
    row.Counts.Untouched = static_cast<std::uint32_t>(n[4]);
    row.Counts.BertaReached = n[5] == 1;
    return TFault::None;
}

void AppendRows(std::string& out, std::uint64_t seed, const TConfiguration& c, std::uint64_t run,
                std::span<const TStepCounts> steps, experiment::TCadence cadence)
{
    AppendRows(out, 0, seed, c, run, steps, cadence);
}

void AppendRows(std::string& out, std::uint64_t point, std::uint64_t seed, const TConfiguration& c,
                std::uint64_t run, std::span<const TStepCounts> steps, experiment::TCadence cadence)
{
    // The point, configuration and run columns are the same on every row of the run.
    const std::string prefix = RunPrefix(point, seed, c, run);
    // Steps are numbered by their place in the span, so the caller must pass every step from 1 to
    // the last played, not a thinned selection.
    const auto last = static_cast<int>(steps.size());
    int step = 0;
    for (const TStepCounts& counts : steps) {
        // The increment stands inside the test so that skipped steps are counted too. The last
        // step is passed along because it may fall between two kept ones: with a cadence of 10 and
        // a run stopped at step 25, ReadRun accepts rows 10, 20 and 25.
        if (!cadence.Keeps(++step, last))
            continue;
        out += prefix;
        TTableRow{static_cast<std::uint64_t>(step), counts}.Write(out);
    }
}

bool Canonical(std::string_view text, std::uint64_t& value)
{
    // "0" passes and "07" does not. The size is tested first, so an empty text is never indexed.
    return !(text.size() > 1 && text[0] == '0') && ReadDecimal(text, value) == TDecimalFault::None;
}

std::string VersionLine()
{
    return std::string(VersionPrefix) + ZIRPAX_VERSION + "\n";
}

std::string_view Version()
{
    return ZIRPAX_VERSION;
}

namespace {

// "MAJOR.MINOR.PATCH" as three numbers, or none.
std::optional<std::array<std::uint64_t, 3>> VersionNumbers(std::string_view text)
{
    std::array<std::uint64_t, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::size_t dot = text.find('.');
        if ((i + 1 == numbers.size()) != (dot == std::string_view::npos) ||
            !Canonical(text.substr(0, dot), numbers[i]))
            return std::nullopt;
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return numbers;
}

} // namespace

std::string OtherVersion(std::string_view found)
{
    const auto theirs = VersionNumbers(found);
    const auto ours = VersionNumbers(Version());
    if (!theirs || !ours)
        return "not a version of zirpax-batch";
    // The arrays compare number by number, so 1.9.0 is older than 1.10.0, which a comparison of
    // the texts would reverse. Equal versions would come out as later, so `found` must already be
    // known to differ from Version().
    return std::string(*theirs < *ours ? "an older version" : "a later version") +
           " than this one, " + std::string(Version()) + ", whose files differ";
}

} // namespace zirpax::tables
