/*
 * Reads the values of an experiment's options from text, checks them and throws EValueFault with a
 * message about what was typed. The composite forms are cut at their separators and the pieces go
 * through ReadDecimal or a simpler reader, so the range readers share the limits of the single
 * ones. A number too large for 64 bits is kept apart from text that is no number, which lets the
 * message name the limit that was passed.
 */
#include "ValueText.h"

#include "ExperimentText.h"
#include "Statistics.h"
#include "runtime/Decimal.h"
#include "runtime/Quoted.h"
#include "runtime/SeedText.h"
#include "sensitivity/LatinHypercube.h"

#include <algorithm>
#include <array>
#include <limits>

namespace zirpax::experiment {

// Keeps empty pieces, so "a::b" gives three, and an empty text gives one empty piece; the result
// is never empty. The pieces are views into text and must not outlive its characters.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        // For the last piece end is npos, and the length is then larger than what is left, so
        // substr stops at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

namespace {

std::string Range(std::uint64_t low, std::uint64_t high)
{
    return std::to_string(low) + ".." + std::to_string(high);
}

constexpr std::uint64_t PersonsSpan = MaxPersons - MinPersons;
// The most points of a Latin hypercube, and base rows of a Sobol design.
constexpr std::uint64_t MaxDesignN = sensitivity::MaxLatinHypercubePoints;

} // namespace

// Both bounds are allowed values.
std::uint64_t ReadWhole(std::string_view text, std::uint64_t low, std::uint64_t high)
{
    std::uint64_t value = 0;
    switch (ReadDecimal(text, value)) {
    case TDecimalFault::None:
        if (value < low || value > high)
            throw EValueFault(std::to_string(value) + " is not in " + Range(low, high));
        return value;
    case TDecimalFault::Empty:
        throw EValueFault("empty value");
    case TDecimalFault::NotWhole:
        throw EValueFault(Quoted(text) + " is not a whole number");
    case TDecimalFault::TooLarge:
        break;
    }
    // The value did not fit in 64 bits, so the message quotes the text instead of a number.
    throw EValueFault(Quoted(text) + " is not in " + Range(low, high));
}

// Gives one value for N and the whole list for a range. TO is included only if a step lands on it:
// 300:310:4 gives 300, 304, 308.
std::vector<int> ReadPersons(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() != 1 && parts.size() != 3)
        throw EValueFault(Quoted(text) + " is neither a number N nor a range FROM:TO:STEP");
    const std::string in = parts.size() > 1 ? " in " + Quoted(text) : "";
    std::array<std::uint64_t, 3> n{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        switch (ReadDecimal(parts[i], n[i])) {
        case TDecimalFault::None:
            break;
        case TDecimalFault::TooLarge:
            n[i] = std::numeric_limits<std::uint64_t>::max(); // beyond every limit below
            break;
        default:
            throw EValueFault(Quoted(parts[i]) + in + " is not a whole number");
        }
    }
    // Only FROM and TO, or the single N, must be numbers of persons; STEP has its own limits
    // further down.
    for (std::size_t i = 0; i < std::min<std::size_t>(parts.size(), 2); ++i)
        if (n[i] < MinPersons || n[i] > MaxPersons)
            throw EValueFault(std::string(parts[i]) + in + " is not in " +
                              Range(MinPersons, MaxPersons));
    if (parts.size() == 1)
        return {static_cast<int>(n[0])};
    if (n[0] > n[1])
        throw EValueFault("range " + Quoted(text) + " runs backwards: FROM is above TO");
    if (n[2] == 0)
        throw EValueFault("range " + Quoted(text) + " has STEP 0");
    // A wider step would run past every number of persons, or past 2^64 and round again.
    if (n[2] > PersonsSpan)
        throw EValueFault("range " + Quoted(text) + " has a STEP above " +
                          std::to_string(PersonsSpan) + ", the widest range of persons");
    std::vector<int> values;
    for (std::uint64_t v = n[0]; v <= n[1]; v += n[2])
        values.push_back(static_cast<int>(v));
    return values;
}

TCellPosition ReadCell(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::vector<std::string_view> parts = Split(text, ',');
    std::array<std::uint64_t, 2> xy{};
    if (parts.size() != 2)
        throw EValueFault(Quoted(text) + " is not a cell X,Y of two whole numbers");
    for (std::size_t i = 0; i < 2; ++i) {
        const TDecimalFault fault = ReadDecimal(parts[i], xy[i]);
        // A number too large is let through here because it is a whole number; the next check
        // reports it as outside the field.
        if (fault != TDecimalFault::None && fault != TDecimalFault::TooLarge)
            throw EValueFault(Quoted(text) + " is not a cell X,Y of two whole numbers");
        if (fault == TDecimalFault::TooLarge || xy[i] >= FieldSize)
            throw EValueFault(Quoted(text) + " lies outside the field: X and Y run " +
                              Range(0, FieldSize - 1));
    }
    return {static_cast<int>(xy[0]), static_cast<int>(xy[1])};
}

// Gives one value for a fixed input and the two ends for a range, not the numbers between them.
std::vector<int> ReadPersonsRange(std::string_view text)
{
    const std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() != 2)
        return ReadPersons(text); // N, or FROM:TO:STEP, which CheckExperiment refuses
    // Neither part contains a colon any more, so ReadPersons returns exactly one value for each.
    const int low = ReadPersons(parts[0]).front();
    const int high = ReadPersons(parts[1]).front();
    if (low > high)
        throw EValueFault("range " + Quoted(text) + " runs backwards: FROM is above TO");
    // Equal ends are reduced to one value, so 300:300 reads the same as 300.
    if (low == high)
        return {low};
    return {low, high};
}

std::vector<TCellPosition> ReadCellRange(std::string_view text)
{
    const std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() == 1)
        return {ReadCell(text)};
    if (parts.size() != 2)
        throw EValueFault(Quoted(text) +
                          " is neither a cell X,Y nor a rectangle X1,Y1:X2,Y2 of cells");
    const TCellPosition low = ReadCell(parts[0]);
    const TCellPosition high = ReadCell(parts[1]);
    // Each axis is checked by itself: 5,9:7,2 is refused for its Y although its X is in order,
    // while 3,5:3,9, a rectangle one cell wide, is accepted.
    if (low.X > high.X || low.Y > high.Y)
        throw EValueFault("rectangle " + Quoted(text) +
                          " runs backwards: give the low corner X1,Y1 first, X1 <= X2 and "
                          "Y1 <= Y2");
    if (low == high)
        return {low};
    return {low, high};
}

sensitivity::TDesign ReadDesign(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::size_t colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    // Without a colon, kind is the whole text, so a bare "lhs" would match by name; the test for
    // npos is what refuses it.
    if (colon == std::string_view::npos || (kind != "lhs" && kind != "sobol"))
        throw EValueFault(Quoted(text) + " is not a design lhs:N or sobol:N");
    const bool sobol = kind == "sobol";
    // Sobol indices need two base rows; a Latin hypercube is bounded by the library.
    const std::uint64_t n = ReadWhole(text.substr(colon + 1), sobol ? 2 : 1, MaxDesignN);
    return {sobol ? sensitivity::TDesignKind::Sobol : sensitivity::TDesignKind::LatinHypercube,
            static_cast<std::size_t>(n)};
}

// Splits at the first colon and needs a percent sign at the end.
TPrecision ReadPrecision(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::size_t colon = text.find(':');
    const std::string_view outcome = text.substr(0, colon);
    const auto column = std::ranges::find(OutcomeColumns, outcome);
    // The test of the last character also protects the length computed below: for "carriers:" the
    // subtraction would wrap round.
    if (colon == std::string_view::npos || column == OutcomeColumns.end() || text.back() != '%')
        throw EValueFault(Quoted(text) +
                          " is not OUTCOME:P% with OUTCOME a column of the summary and P a "
                          "whole percent");
    // Leaves out the colon and the percent sign. In "carriers:5%" the colon is at 8 and the size
    // is 11, so one character is read from position 9. For "carriers:%" the length is 0 and
    // ReadWhole reports an empty value.
    const std::uint64_t percent =
        ReadWhole(text.substr(colon + 1, text.size() - colon - 2), 1, 100);
    // The outcome is stored as its position in OutcomeColumns, so it has a meaning only together
    // with that order.
    return {static_cast<std::size_t>(column - OutcomeColumns.begin()), percent};
}

// Writes the form that ReadDesign accepts, so the two kind names must match the ones it compares
// with.
std::string DesignText(const sensitivity::TDesign& design)
{
    return (design.Kind == sensitivity::TDesignKind::Sobol ? "sobol:" : "lhs:") +
           std::to_string(design.N);
}

TShard ReadShard(std::string_view text)
{
    if (text.empty())
        throw EValueFault("empty value");
    const std::vector<std::string_view> parts = Split(text, '/');
    TShard shard;
    if (parts.size() != 2)
        throw EValueFault(Quoted(text) + " is not a shard I/K of two whole numbers");
    for (auto [part, value] : {std::pair{parts[0], &shard.Index}, {parts[1], &shard.Count}}) {
        const TDecimalFault fault = ReadDecimal(part, *value);
        if (fault == TDecimalFault::TooLarge)
            throw EValueFault(Quoted(text) + ": I and K run to " +
                              std::to_string(std::numeric_limits<std::uint64_t>::max()));
        if (fault != TDecimalFault::None)
            throw EValueFault(Quoted(text) + " is not a shard I/K of two whole numbers");
    }
    // With K = 3 the accepted shards are 0/3, 1/3 and 2/3; 3/3 is refused.
    if (shard.Count == 0 || shard.Index >= shard.Count)
        throw EValueFault(Quoted(text) + ": I counts from 0 and must be below K");
    return shard;
}

std::uint64_t ReadSeed(std::string_view text)
{
    std::string fault;
    // SeedValue puts its explanation into fault, which becomes the exception's message when there
    // is no seed.
    const std::optional<std::uint64_t> seed = SeedValue(text, fault);
    if (!seed)
        throw EValueFault(fault);
    return *seed;
}

} // namespace zirpax::experiment
