#pragma once

#include "Crowd.h"
#include "Model.h"
#include "MovePersons.h"
#include "RandomSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zirpax::fused {

// The walk and count of ordinary persons first, first + 1 ... up to (not including)
// `end`, with their draws taken from `numbers` in order, as long as both last and no
// draw may need Lemire's second try, at most WalkedAtOnce persons in groups (the
// generator's block); gives the number of persons walked.
//
// For the walk's bounds (3, 4 and 5 choices) a draw needs a second try only for the
// number 0: its low half, number * choices mod 2^32, must fall below 2^32 mod choices,
// which is 1 for 3 and 5 (and odd choices give a low half of 0 only for 0) and 0 for
// 4. So the walk from a block stops at the first 0 and leaves it to the generator.
using TBlockWalk = std::size_t(TCrowd& crowd, std::size_t first, std::size_t end,
                               std::span<const std::uint32_t> numbers);

// One way of walking from a block: how many persons it walks at once (whole groups
// only), whether this processor has the instructions it needs, and the walk.
struct TWalkVersion
{
    std::size_t Lanes;
    bool (*Runs)();
    TBlockWalk* Walk;
};

// Every version this build has, widest first: 16 persons at a time with AVX-512 and 8
// with AVX2 (built with GCC for x86-64), and last the plain walk, one person at a time,
// which runs anywhere. The step walks with the first that runs here; a test holds every
// one to the plain walk.
extern const std::span<const TWalkVersion> WalkVersions;

// The walk of 16 persons at a time built for AVX2, two registers to a vector: no
// processor needs it, but on one without AVX-512 the tests hold the 16-person code to
// the plain walk with it. Runs nowhere where the build has no group walks.
extern const TWalkVersion SixteenLanesWithAvx2;

// The walk from a block with the first of the versions this processor runs, or with the
// one picked: benchmarks measure each version the processor runs by picking it.
void PickWalkVersion(const TWalkVersion& version);
std::size_t WalkFromBlock(TCrowd& crowd, std::size_t first, std::size_t end,
                          std::span<const std::uint32_t> numbers);

constexpr bool OnlyZeroMayNeedASecondTry(std::uint32_t choices)
{
    const std::uint64_t below = (std::uint64_t{1} << 32) % choices;
    return below == 0 || (below == 1 && choices % 2 == 1);
}
static_assert(std::ranges::all_of(walk::MoveRules, [](const walk::TMoveRule& rule) {
    return OnlyZeroMayNeedASecondTry(rule.Choices);
}));

// Person k's state before this step: an ordinary person's is its cell's, once the crowd
// has stepped; Anton's and Berta's are their own.
inline char StateBefore(const TCrowd& c, std::size_t k, std::size_t ordinary, std::uint32_t xy)
{
    return c.StatesByCell && k < ordinary ? c.States[PackedCell(xy)] : c.PersonState[k];
}

// One person's move from draw r, bounded by the choices of its rule, and its count.
inline void MoveAndCount(TCrowd& c, std::size_t k, std::size_t ordinary, const walk::TMoveRule& rule,
                         std::uint32_t r)
{
    const std::uint32_t before = c.Position[k];
    const char state = StateBefore(c, k, ordinary, before);
    const int x = PackedX(before) + rule.DX[r], y = PackedY(before) + rule.DY[r];
    c.Position[k] = PackedPosition(x, y);
    c.Count(state, CellIndex(x, y));
}

inline const walk::TMoveRule& RuleOf(std::uint32_t xy)
{
    return walk::RuleAt(PackedX(xy), PackedY(xy));
}

// The walk and count of person k the plain way, drawing from the generator.
template <RandomSource R>
void WalkOne(TCrowd& c, std::size_t k, std::size_t ordinary, R& random)
{
    const walk::TMoveRule& rule = RuleOf(c.Position[k]);
    MoveAndCount(c, k, ordinary, rule, random.Random(rule.Choices));
}

// The walk and count of every person of the run, the draws taken in exactly the order
// of MovePersons. The ordinary persons in groups from the generator's block where it
// has one; a person the plain way where no whole group is left, the block ends within
// one, or a draw may need a second try; Anton and Berta, last, the plain way.
template <RandomSource R> void WalkAndCount(TCrowd& c, R& random)
{
    const auto n = static_cast<std::size_t>(c.PersonCount);
    const auto ordinary = static_cast<std::size_t>(OrdinaryCount(c.PersonCount));
    std::size_t next = 0;
    if constexpr (BlockRandomSource<R>) {
        while (next < ordinary) {
            const std::size_t walked = WalkFromBlock(c, next, ordinary, random.Ahead());
            random.Take(walked);
            next += walked;
            if (walked == 0)
                WalkOne(c, next++, ordinary, random);
        }
    }
    for (; next < n; ++next)
        WalkOne(c, next, ordinary, random);
}

} // namespace zirpax::fused
