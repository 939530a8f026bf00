#pragma once

#include "Model.h"
#include "RandomSource.h"

#include <array>
#include <cstdint>

namespace zirpax {

namespace walk {

// The moves open to a person, by where it stands: the number of choices and, for each
// drawn number r, the change of X and Y. Listed in the order the rules give them, so
// the same draw always means the same move.
struct TMoveRule
{
    std::uint32_t Choices;
    std::array<std::int8_t, 5> DX;
    std::array<std::int8_t, 5> DY;
};

// Indexed by 3 * Border(X) + Border(Y), where Border is 0 on the low edge, 2 on the
// high edge and 1 in between.
inline constexpr std::array<TMoveRule, 9> MoveRules{{
    {3, {+1, 0, 0}, {0, +1, 0}},               // X = 0,  Y = 0
    {4, {+1, 0, 0, 0}, {0, +1, -1, 0}},        // X = 0,  Y inside
    {3, {+1, 0, 0}, {0, -1, 0}},               // X = 0,  Y = 59
    {4, {0, +1, -1, 0}, {+1, 0, 0, 0}},        // X inside, Y = 0
    {5, {-1, +1, 0, 0, 0}, {0, 0, -1, +1, 0}}, // inside the field
    {4, {0, +1, -1, 0}, {-1, 0, 0, 0}},        // X inside, Y = 59
    {3, {-1, 0, 0}, {0, +1, 0}},               // X = 59, Y = 0
    {4, {-1, 0, 0, 0}, {0, +1, -1, 0}},        // X = 59, Y inside
    {3, {-1, 0, 0}, {0, -1, 0}},               // X = 59, Y = 59
}};

constexpr int Border(int v)
{
    return v == 0 ? 0 : (v == FieldSize - 1 ? 2 : 1);
}

// A lookup instead of two comparisons per axis keeps the per-person path free of
// branches that the processor would guess wrong near the edges.
inline constexpr std::array<std::uint8_t, FieldSize> BorderOf = [] {
    std::array<std::uint8_t, FieldSize> t{};
    for (int v = 0; v < FieldSize; ++v)
        t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(Border(v));
    return t;
}();

inline std::size_t RuleIndexAt(int x, int y)
{
    return 3u * BorderOf[static_cast<std::size_t>(x)] + BorderOf[static_cast<std::size_t>(y)];
}
inline const TMoveRule& RuleAt(int x, int y)
{
    return MoveRules[RuleIndexAt(x, y)];
}

// One person's move: one draw, bounded by the choices its position offers. Always
// inlined: it is the body of the walk's loop, and a call per person costs as much as
// the move itself.
template <RandomSource R> [[gnu::always_inline]] inline void Move(TPerson& p, R& random)
{
    assert(IsCoordinate(p.X) && IsCoordinate(p.Y));
    const TMoveRule& rule = RuleAt(p.X, p.Y);
    const auto r = static_cast<std::size_t>(random.Random(rule.Choices));
    assert(r < rule.Choices);
    p.X += rule.DX[r];
    p.Y += rule.DY[r];
}

} // namespace walk

// Every person of the run, Anton and Berta included, stays or steps to a neighbouring
// cell: one draw per person, persons in rising order, never off the field.
template <RandomSource R> void MovePersons(TSimulation& s, R& random)
{
    random.Randomize();
    for (TPerson& p : s.Persons.First(RunSize(s)))
        walk::Move(p, random);
}

} // namespace zirpax
