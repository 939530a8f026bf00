#pragma once

#include "Model.h"
#include "MovePersons.h"
#include "RandomSource.h"
#include "StepScratch.h"
#include "UpdateStates.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zirpax::fused {

// The walk and count of persons[first], persons[first + 1] ... with their draws taken
// from `numbers` in order, as long as both last and no draw may need Lemire's second
// try, at most WalkedAtOnce persons in groups (the generator's block); notes their cells
// and gives the number of persons walked.
//
// For the walk's bounds (3, 4 and 5 choices) a draw needs a second try only for the
// number 0: its low half, number * choices mod 2^32, must fall below 2^32 mod choices,
// which is 1 for 3 and 5 (and odd choices give a low half of 0 only for 0) and 0 for
// 4. So the walk from a block stops at the first 0 and leaves it to the generator.
using TBlockWalk = std::size_t(std::span<TPerson> persons, std::size_t first,
                               std::span<const std::uint32_t> numbers, TScratch& scratch);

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
std::size_t WalkFromBlock(std::span<TPerson> persons, std::size_t first,
                          std::span<const std::uint32_t> numbers, TScratch& scratch);

constexpr bool OnlyZeroMayNeedASecondTry(std::uint32_t choices)
{
    const std::uint64_t below = (std::uint64_t{1} << 32) % choices;
    return below == 0 || (below == 1 && choices % 2 == 1);
}
static_assert(std::ranges::all_of(walk::MoveRules, [](const walk::TMoveRule& rule) {
    return OnlyZeroMayNeedASecondTry(rule.Choices);
}));

// The walk and count of persons[k] the plain way, drawing from the generator.
template <RandomSource R>
void WalkOne(std::span<TPerson> persons, std::size_t k, R& random, TScratch& scratch)
{
    TPerson& p = persons[k];
    walk::Move(p, random);
    const std::size_t cell = CellIndex(p);
    scratch.Count(p.State, cell);
    scratch.CellOf[k] = static_cast<std::uint32_t>(cell);
}

// The walk and count of every person of the run, the draws taken in exactly the order
// of MovePersons. In groups from the generator's block where it has one; a person the
// plain way where no whole group is left, the block ends within one, or a draw may need
// a second try.
template <RandomSource R>
void WalkAndCount(std::span<TPerson> persons, R& random, TScratch& scratch)
{
    std::size_t next = 0;
    if constexpr (BlockRandomSource<R>) {
        while (next < persons.size()) {
            const std::size_t walked = WalkFromBlock(persons, next, random.Ahead(), scratch);
            random.Take(walked);
            next += walked;
            if (walked == 0)
                WalkOne(persons, next++, random, scratch);
        }
    }
    for (; next < persons.size(); ++next)
        WalkOne(persons, next, random, scratch);
}

} // namespace zirpax::fused
