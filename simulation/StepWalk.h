#pragma once

#include "Crowd.h"
#include "Model.h"
#include "MovePersons.h"
#include "RandomSource.h"
#include "UpdateStates.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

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

// The codes of each rule's choices, as MoveCode numbers them.
inline constexpr auto CodesOfRules = [] {
    std::array<std::array<std::uint8_t, 5>, walk::MoveRules.size()> codes{};
    for (std::size_t rule = 0; rule < walk::MoveRules.size(); ++rule)
        for (std::size_t r = 0; r < walk::MoveRules[rule].Choices; ++r)
            codes[rule][r] = static_cast<std::uint8_t>(
                MoveCode(walk::MoveRules[rule].DX[r], walk::MoveRules[rule].DY[r]));
    return codes;
}();

// One person's move by choice r of its rule, and its count: once the ordinary persons'
// states are their cells', an ordinary person's among the flows, Anton's and Berta's
// apart; before, anyone's on its new cell by its own state.
inline void MoveAndCount(TCrowd& c, std::size_t k, std::size_t ordinary, std::size_t rule,
                         std::uint32_t r)
{
    const std::uint32_t before = c.Position[k];
    const walk::TMoveRule& m = walk::MoveRules[rule];
    const int x = PackedX(before) + m.DX[r], y = PackedY(before) + m.DY[r];
    c.Position[k] = PackedPosition(x, y);
    const std::size_t cell = CellIndex(x, y);
    if (!c.StatesByCell) {
        c.Count(c.PersonState[k], cell);
    } else if (k < ordinary) {
        ++c.Flows[FlowSlot(CodesOfRules[rule][r], PackedCell(before))];
    } else {
        ++c.ExtraPersons[cell];
        c.ExtraTally[cell] =
            static_cast<std::int8_t>(c.ExtraTally[cell] + tally::WeightOf(c.PersonState[k]));
    }
}

inline std::size_t RuleOf(std::uint32_t xy)
{
    return walk::RuleIndexAt(PackedX(xy), PackedY(xy));
}

// The walk and count of person k the plain way, drawing from the generator.
template <RandomSource R> void WalkOne(TCrowd& c, std::size_t k, std::size_t ordinary, R& random)
{
    const std::size_t rule = RuleOf(c.Position[k]);
    MoveAndCount(c, k, ordinary, rule, random.Random(walk::MoveRules[rule].Choices));
}

void ClearCounts(TCrowd& crowd);
void ClearFlows(TCrowd& crowd);

// The walk and count of every person of the run, the draws taken in exactly the order
// of MovePersons. The ordinary persons in groups from the generator's block where it
// has one; a person the plain way where no whole group is left, the block ends within
// one, or a draw may need a second try. Anton and Berta, last, the plain way.
template <RandomSource R> void WalkAndCount(TCrowd& c, R& random)
{
    const auto n = static_cast<std::size_t>(c.PersonCount);
    const auto ordinary = static_cast<std::size_t>(OrdinaryCount(c.PersonCount));
    c.CountedByMoves = c.StatesByCell;
    if (!c.StatesByCell)
        ClearCounts(c);
    else if (!std::exchange(c.FlowsClear, true)) // from then on each sweep clears them
        ClearFlows(c);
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
