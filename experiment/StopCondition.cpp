/*
 * Reads stop conditions from text, writes them back as text and tests them against a run's counts
 * step by step. Reading and writing share the same name and operator tables, so the text written
 * for a condition that was read can be read again. The test keeps a streak of unchanged counts
 * between calls, so it must see each step once and in order.
 */
#include "StopCondition.h"

#include "ExperimentText.h"
#include "Run.h"
#include "runtime/Decimal.h"

#include <algorithm>
#include <array>
#include <limits>

namespace zirpax::experiment {

namespace {

// In the order of TCount: TakeCount turns an index into the enumerator and StopConditionText does
// the reverse, so a reordering of either one alone would mix up the counts.
constexpr std::array<std::string_view, 4> CountNames{"carriers", "deniers", "passive", "untouched"};
// The two-letter operators first, so that "<=" is not read as "<" and "=...".
constexpr std::array<std::pair<std::string_view, TComparison>, 6> Operators{{
    {"==", TComparison::Equal},
    {"!=", TComparison::NotEqual},
    {"<=", TComparison::LessOrEqual},
    {">=", TComparison::GreaterOrEqual},
    {"<", TComparison::Less},
    {">", TComparison::Greater},
}};
constexpr std::string_view UnchangedPrefix = "unchanged:";

[[noreturn]] void Refuse(std::string_view text)
{
    throw EValueFault("'" + std::string(text) +
                      "' is not a condition: " + std::string(StopConditionGrammar));
}

// A number that the grammar allows but that lies outside its range is refused by that
// range, so that "carriers>=5001" says what the most is instead of reciting the grammar.
std::uint32_t ReadBounded(std::string_view text, std::string_view number, std::uint64_t low,
                          std::uint64_t high, std::string_view rule)
{
    std::uint64_t value = 0;
    const TDecimalFault fault = ReadDecimal(number, value);
    if (fault == TDecimalFault::Empty || fault == TDecimalFault::NotWhole)
        Refuse(text);
    // The result is narrowed to 32 bits, so a caller's high must fit in them.
    if (fault == TDecimalFault::None && value >= low && value <= high)
        return static_cast<std::uint32_t>(value);
    // Reached both by a value outside the bounds and by one too large for 64 bits, as each is a
    // whole number all the same.
    throw EValueFault("'" + std::string(text) + "' is not a condition: " + std::string(rule) +
                      " in " + std::to_string(low) + ".." + std::to_string(high));
}

// The count whose name `text` starts with, taken off `text`.
bool TakeCount(std::string_view& text, TCount& count)
{
    // When no name matches, text is left as it was, so the caller can go on to read the same
    // characters as a number.
    for (std::size_t i = 0; i < CountNames.size(); ++i)
        if (text.starts_with(CountNames[i])) {
            count = static_cast<TCount>(i);
            text.remove_prefix(CountNames[i].size());
            return true;
        }
    return false;
}

std::uint32_t CountOf(const TStepCounts& counts, TCount count)
{
    switch (count) {
    case TCount::Carriers:
        return counts.Carriers;
    case TCount::Deniers:
        return counts.Deniers;
    case TCount::Passive:
        return counts.Passive;
    case TCount::Untouched:
        break;
    }
    return counts.Untouched;
}

bool Compare(std::uint64_t a, TComparison comparison, std::uint64_t b)
{
    switch (comparison) {
    case TComparison::Equal:
        return a == b;
    case TComparison::NotEqual:
        return a != b;
    case TComparison::Less:
        return a < b;
    case TComparison::LessOrEqual:
        return a <= b;
    case TComparison::Greater:
        return a > b;
    case TComparison::GreaterOrEqual:
        break;
    }
    return a >= b;
}

} // namespace

// Takes the text apart from the left. For "carriers>=90%" the count comes off first, then ">=",
// which leaves "90%"; the sign is cut off and 90 is stored as a percentage. The full text is
// passed along throughout, so that a refusal quotes what was typed and not the remainder.
TStopCondition ReadStopCondition(std::string_view text)
{
    TStopCondition condition;
    // A default condition already has the kind Berta, so nothing needs to be set.
    if (text == "berta")
        return condition;
    if (text.starts_with(UnchangedPrefix)) {
        condition.Kind = TStopCondition::TKind::Unchanged;
        condition.Value = ReadBounded(text, text.substr(UnchangedPrefix.size()), 1, MaxSteps,
                                      "unchanged:K must have K");
        return condition;
    }
    condition.Kind = TStopCondition::TKind::Compare;
    std::string_view rest = text;
    if (!TakeCount(rest, condition.Left))
        Refuse(text);
    const auto op =
        std::ranges::find_if(Operators, [&](const auto& o) { return rest.starts_with(o.first); });
    if (op == Operators.end())
        Refuse(text);
    condition.Comparison = op->second;
    rest.remove_prefix(op->first.size());
    // A count is tried before a number. Anything after its name is refused, so "deniers>carriers%"
    // does not pass as a comparison of two counts.
    if (TakeCount(rest, condition.RightCount)) {
        condition.Right = TStopCondition::TOperand::Count;
        if (!rest.empty())
            Refuse(text);
        return condition;
    }
    const bool percent = rest.ends_with('%');
    if (percent)
        rest.remove_suffix(1);
    condition.Right =
        percent ? TStopCondition::TOperand::Percent : TStopCondition::TOperand::Number;
    // The bounds differ by operand: a percentage ends at 100, a plain number at MaxPersons.
    condition.Value = percent ? ReadBounded(text, rest, 0, 100, "a share N% must have N")
                              : ReadBounded(text, rest, 0, MaxPersons, "a count must be");
    return condition;
}

std::string StopConditionText(const TStopCondition& condition)
{
    using K = TStopCondition::TKind;
    using O = TStopCondition::TOperand;
    if (condition.Kind == K::Berta)
        return "berta";
    if (condition.Kind == K::Unchanged)
        return std::string(UnchangedPrefix) + std::to_string(condition.Value);
    // The search always finds an entry, because Operators lists each of the six comparisons; a new
    // enumerator without an entry there would make op->first invalid.
    const auto op = std::ranges::find_if(
        Operators, [&](const auto& o) { return o.second == condition.Comparison; });
    std::string text(CountNames[static_cast<std::size_t>(condition.Left)]);
    text += op->first;
    if (condition.Right == O::Count)
        return text + std::string(CountNames[static_cast<std::size_t>(condition.RightCount)]);
    return text + std::to_string(condition.Value) + (condition.Right == O::Percent ? "%" : "");
}

// Nothing resets the streak, so each run needs a test of its own; otherwise a run's first counts
// would be compared with the last counts of the run before.
TStopTest::TStopTest(std::span<const TStopCondition> conditions, std::uint32_t ordinary)
    : Conditions(conditions), Ordinary(ordinary)
{
}

bool TStopTest::Holds(const TStepCounts& counts)
{
    // Whether Berta was reached is not among the compared values, so that change alone does not
    // break a streak.
    const std::array<std::uint32_t, 4> now{counts.Carriers, counts.Deniers, counts.Passive,
                                           counts.Untouched};
    // Counts repeats, not steps: the same counts at three steps in a row give 0, 1, 2, so
    // unchanged:2 first holds at the third. This must be updated before the loop, which returns at
    // the first condition that holds.
    UnchangedSteps = HasPrevious && now == Previous ? UnchangedSteps + 1 : 0;
    Previous = now;
    HasPrevious = true;
    for (const TStopCondition& condition : Conditions)
        if (Holds(condition, counts))
            return true;
    return false;
}

bool TStopTest::Holds(const TStopCondition& condition, const TStepCounts& counts) const
{
    using K = TStopCondition::TKind;
    using O = TStopCondition::TOperand;
    switch (condition.Kind) {
    case K::Berta:
        return counts.BertaReached;
    case K::Unchanged:
        return UnchangedSteps >= condition.Value;
    case K::Compare:
        break;
    }
    const std::uint64_t left = CountOf(counts, condition.Left);
    switch (condition.Right) {
    case O::Number:
        return Compare(left, condition.Comparison, condition.Value);
    // With 300 ordinary persons and 90%, 270 carriers compare as 27000 with 27000, while 269 give
    // 26900 and fall short. With no ordinary persons both sides are 0, so ==, <= and >= hold.
    case O::Percent:
        // In whole numbers, so that 90% of 300 is exactly 270.
        return Compare(left * 100, condition.Comparison, std::uint64_t{condition.Value} * Ordinary);
    case O::Count:
        break;
    }
    return Compare(left, condition.Comparison, CountOf(counts, condition.RightCount));
}

} // namespace zirpax::experiment
