#pragma once

// The walk's groups of persons in vector lanes: each rule of the walk as one word, and
// where each person's parts stand in the lanes, all made at compile time. Used by the
// walk alone, where GCC's vector extensions pick AVX2 or AVX-512.
#include "StepWalk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

namespace zirpax::fused::lanes {

// Each rule of the walk as one word: its number of choices in bits 20..22, and for each
// choice r the move in bits 4r..4r+3 as one of five codes, which pick dX and dY from
// two registers by one shuffle each (a shuffle of 8 or 16 lanes reads the low three or
// four bits, so the bits above need no mask). A lane's move is then one shift of its rule's word.
inline constexpr int ChoicesShift = 20;
inline constexpr std::array<int, 5> CodeDX{0, +1, -1, 0, 0}, CodeDY{0, 0, 0, +1, -1};
constexpr std::uint32_t MoveCode(int dx, int dy)
{
    for (std::size_t c = 0; c < CodeDX.size(); ++c)
        if (CodeDX[c] == dx && CodeDY[c] == dy)
            return static_cast<std::uint32_t>(c);
    throw "not a move of the walk";
}
inline constexpr auto RuleWords = [] {
    std::array<std::uint32_t, walk::MoveRules.size()> words{};
    for (std::size_t rule = 0; rule < walk::MoveRules.size(); ++rule) {
        const walk::TMoveRule& m = walk::MoveRules[rule];
        std::uint32_t w = m.Choices << ChoicesShift;
        for (std::size_t r = 0; r < m.Choices; ++r)
            w |= MoveCode(m.DX[r], m.DY[r]) << (4 * r);
        words[rule] = w;
    }
    return words;
}();

// L lanes of 32-bit numbers, as GCC's vector extensions give them: the same code becomes
// AVX2 or AVX-512 instructions in the versions below.
// (A typedef in a class template: GCC drops the vector attribute from alias templates.)
template <std::size_t L> struct TLanes
{
    typedef std::uint32_t TVec __attribute__((vector_size(4 * L)));
};
template <std::size_t L> using TVec = typename TLanes<L>::TVec;

template <std::size_t L, class F, std::size_t... I>
constexpr TVec<L> MakeVec(F f, std::index_sequence<I...>)
{
    return TVec<L>{static_cast<std::uint32_t>(f(I))...};
}
template <std::size_t L, class F> constexpr TVec<L> MakeVec(F f)
{
    return MakeVec<L>(f, std::make_index_sequence<L>{});
}

// The change of each code as a byte, at byte c of every 16 for code c, for a byte
// shuffle within each 128-bit half; every other byte 0.
template <std::size_t L> constexpr TVec<L> ChangesOfCode(const std::array<int, 5>& change)
{
    // A lane's upper bytes, masked to 0, pick code 0's change, which must be none.
    static_assert(CodeDX[0] == 0 && CodeDY[0] == 0);
    return MakeVec<L>([&](std::size_t word) {
        std::uint32_t w = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            const std::size_t c = (4 * word + b) % 16;
            const auto byte = static_cast<std::uint8_t>(c < change.size() ? change[c] : 0);
            w |= std::uint32_t{byte} << (8 * b);
        }
        return w;
    });
}

// The three registers holding L persons, word w of them being part w % 3 (X, Y, state)
// of person w / 3. As L is not a multiple of 3, each position of a register holds a
// different part in each of the three registers, so a part is gathered by two blends,
// its persons in an order of their own; X's order is the one the walk works in, and Y
// and the states are brought into it by one permute each. Back again the same way.
template <std::size_t L> constexpr std::size_t PartAt(std::size_t q, std::size_t i)
{
    return (q * L + i) % 3;
}
// The register holding part c at position i, and whose part that is.
template <std::size_t L> constexpr std::size_t RegisterOf(std::size_t c, std::size_t i)
{
    return PartAt<L>(0, i) == c ? 0 : (PartAt<L>(1, i) == c ? 1 : 2);
}
template <std::size_t L> constexpr std::size_t PersonAt(std::size_t c, std::size_t i)
{
    return (RegisterOf<L>(c, i) * L + i) / 3;
}
// Where in part c's order person PersonAt(0, i) stands: the permute into X's order.
template <std::size_t L> constexpr std::size_t PlaceOf(std::size_t c, std::size_t person)
{
    std::size_t i = 0;
    while (PersonAt<L>(c, i) != person)
        ++i;
    return i;
}
// Lane i of the gathered part from register `from`, the rest kept.
template <std::size_t L> constexpr TVec<L> Gather(std::size_t c, std::size_t from)
{
    return MakeVec<L>([=](std::size_t i) { return RegisterOf<L>(c, i) == from ? L + i : i; });
}
template <std::size_t L> constexpr TVec<L> IntoXOrder(std::size_t c)
{
    return MakeVec<L>([=](std::size_t i) { return PlaceOf<L>(c, PersonAt<L>(0, i)); });
}
template <std::size_t L> constexpr TVec<L> FromXOrder(std::size_t c)
{
    return MakeVec<L>([=](std::size_t i) { return PlaceOf<L>(0, PersonAt<L>(c, i)); });
}
// The persons' own order from part c's, for their cells and what they add.
template <std::size_t L> constexpr TVec<L> PersonOrder(std::size_t c)
{
    return MakeVec<L>([=](std::size_t person) { return PlaceOf<L>(c, person); });
}
// Part c put back into register q where it belongs.
template <std::size_t L> constexpr TVec<L> PutBack(std::size_t c, std::size_t q)
{
    return MakeVec<L>([=](std::size_t i) { return PartAt<L>(q, i) == c ? L + i : i; });
}
// Every part of every person is gathered exactly once, and each order is a permutation.
template <std::size_t L> constexpr bool PartsGatherEveryPerson()
{
    for (std::size_t c = 0; c < 3; ++c) {
        bool seen[L]{};
        for (std::size_t i = 0; i < L; ++i) {
            const std::size_t person = PersonAt<L>(c, i);
            if (person >= L || seen[person] || PartAt<L>(RegisterOf<L>(c, i), i) != c)
                return false;
            seen[person] = true;
        }
    }
    return true;
}
static_assert(PartsGatherEveryPerson<8>() && PartsGatherEveryPerson<16>());

} // namespace zirpax::fused::lanes

#endif
