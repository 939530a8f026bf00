#pragma once

// The walk's groups of persons in vector lanes: each rule of the walk as one word, made
// at compile time. Used by the walk alone, where GCC's vector extensions pick AVX2 or
// AVX-512.
#include "StepWalk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

namespace zirpax::fused::lanes {

// Each rule of the walk as one word: its number of choices in bits 20..22, and for each
// choice r the move's code in bits 4r..4r+3, which picks the change of X and Y, or the
// plane of the flows, by one shuffle (a shuffle of 8 or 16 lanes reads the low three or four bits,
// so the bits above need no mask). A lane's move is then one shift of its rule's word.
inline constexpr int ChoicesShift = 20;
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

} // namespace zirpax::fused::lanes

#endif
