#pragma once

#include "StepCounts.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zirpax::experiment {

// One of the four counts of ordinary persons a step hands out.
enum class TCount : std::uint8_t
{
    Carriers,
    Deniers,
    Passive,
    Untouched
};

enum class TComparison : std::uint8_t
{
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual
};

// What ends a run before its last step: the rumour reached Berta ("berta"), a count
// compared with a number, a share of the ordinary persons or another count
// ("untouched==0", "carriers>=90%", "deniers>carriers"), or the four counts the same
// for K steps in a row ("unchanged:K").
struct TStopCondition
{
    enum class TKind : std::uint8_t
    {
        Berta,
        Compare,
        Unchanged
    };
    enum class TOperand : std::uint8_t
    {
        Number,
        Percent, // of the ordinary persons
        Count
    };

    TKind Kind = TKind::Berta;
    TCount Left = TCount::Carriers;
    TComparison Comparison = TComparison::Equal;
    TOperand Right = TOperand::Number;
    std::uint32_t Value = 0; // the number, the percentage, or K of unchanged:K
    TCount RightCount = TCount::Carriers;

    friend bool operator==(const TStopCondition&, const TStopCondition&) = default;
};

// What --stop-when accepts, for messages and the help.
inline constexpr std::string_view StopConditionGrammar =
    "berta, unchanged:K, or COUNT OP VALUE with COUNT carriers, deniers, passive or "
    "untouched, OP one of == != < <= > >=, and VALUE a whole number, a share N% of the "
    "ordinary persons (0..100) or another COUNT";

// Reads one condition; throws EValueFault (of ExperimentText.h) naming the grammar.
TStopCondition ReadStopCondition(std::string_view text);

// The condition as ReadStopCondition reads it back: "carriers>=90%".
std::string StopConditionText(const TStopCondition& condition);

// Whether any of the conditions holds, asked once per step in order with the counts that
// step handed out; the only memory it keeps is how long the counts have stayed the same.
class TStopTest
{
public:
    // The conditions must outlive the test.
    TStopTest(std::span<const TStopCondition> conditions, std::uint32_t ordinary);

    bool Holds(const TStepCounts& counts);

private:
    bool Holds(const TStopCondition& condition, const TStepCounts& counts) const;

    std::span<const TStopCondition> Conditions;
    std::uint32_t Ordinary;
    bool HasPrevious = false;
    std::array<std::uint32_t, 4> Previous{};
    std::uint64_t UnchangedSteps = 0;
};

} // namespace zirpax::experiment
