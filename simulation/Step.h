#pragma once

#include "Model.h"
#include "MovePersons.h"
#include "RandomSource.h"
#include "UpdateStates.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zirpax {

namespace fused {

// The tallies and states of a step while it runs, one entry per cell, indexed
// X * FieldSize + Y like the field. Why not count in the field itself: a cell there
// takes 8 bytes, and the field (28 KiB) with the person table (up to 59 KiB) overflows
// the processor's first-level cache, so tallies would often wait for the next level.
// These take 3 bytes a cell and stay there; the field is written once, front to back,
// at the end, in wide stores.
//
// The walk also notes every person's new cell, so that taking on the cell's state later
// is two loads instead of reading X and Y and working the index out again.
struct TScratch
{
    std::array<std::int16_t, FieldSize * FieldSize> Tallies; // |tally| <= MaxPersons
    std::array<char, FieldSize * FieldSize> States;
    std::array<std::uint16_t, MaxPersons> CellOf;
};
static_assert(MaxPersons <= INT16_MAX && FieldSize * FieldSize <= UINT16_MAX);

inline std::size_t CellIndex(const TPerson& p)
{
    assert(IsCoordinate(p.X) && IsCoordinate(p.Y));
    return static_cast<std::size_t>(p.X * FieldSize + p.Y);
}

// The walk and tally of persons[first], persons[first + 1] ... in groups of as many as
// the processor's vectors hold (16 with AVX-512, 8 with AVX2), their draws taken from
// `numbers` in order, as long as both last and no draw needs Lemire's second try; notes
// their cells and gives the number of persons walked.
std::size_t WalkLanes(std::span<TPerson> persons, std::size_t first,
                      std::span<const std::uint32_t> numbers, TScratch& scratch);
// The same one person at a time: WalkLanes on processors without AVX2.
std::size_t WalkPlain(std::span<TPerson> persons, std::size_t first,
                      std::span<const std::uint32_t> numbers, TScratch& scratch);
// Whether this processor can walk groups of `lanes` persons (1, 8 or 16), and that walk,
// whichever WalkLanes would pick: for tests, so that every version is tried where the
// processor allows.
bool CanWalkGroupsOf(std::size_t lanes);
std::size_t WalkGroupsOf(std::size_t lanes, std::span<TPerson> persons, std::size_t first,
                         std::span<const std::uint32_t> numbers, TScratch& scratch);

// The walk and tally of persons[k] the plain way.
template <RandomSource R>
void WalkOne(std::span<TPerson> persons, std::size_t k, R& random, TScratch& scratch)
{
    TPerson& p = persons[k];
    const std::int32_t weight = tally::WeightOf(p.State);
    walk::Move(p, random);
    const std::size_t cell = CellIndex(p);
    scratch.Tallies[cell] = static_cast<std::int16_t>(scratch.Tallies[cell] + weight);
    scratch.CellOf[k] = static_cast<std::uint16_t>(cell);
}

// A state's share of the counts the step hands out: carriers, deniers and passive
// persons in three fields of CountBits bits of one word.
inline constexpr int CountBits = 21;
static_assert(MaxPersons < (1 << CountBits) && 3 * CountBits <= 64);
inline constexpr auto CountShare = [] {
    std::array<std::uint64_t, 256> share{};
    share[static_cast<unsigned char>(StateCarrier)] = 1;
    share[static_cast<unsigned char>(StateDenier)] = std::uint64_t{1} << CountBits;
    share[static_cast<unsigned char>(StatePassive)] = std::uint64_t{1} << (2 * CountBits);
    return share;
}();

// Every cell's state from its tally, as UpdateStates gives it but for the balance on
// Berta's cell, which the caller sets; then every cell of the field from both.
void ClassifyCells(TScratch& scratch, bool bertaReached);
void WriteField(const TScratch& scratch, TField& field);

} // namespace fused

// The ordinary persons (all but Anton and Berta) by state after a step.
struct TOrdinaryCounts
{
    std::uint32_t Carriers = 0;
    std::uint32_t Deniers = 0;
    std::uint32_t Passive = 0;
    std::uint32_t Untouched = 0;
};

// One step of a run as the step command plays it: the walk, the new states, the count.
// The window paints after it; the batch tool takes its counts from it.
//
// It gives exactly what MovePersons, then UpdateStates, then the count give (the same
// draws in the same order, the same field, persons and flag), in fewer passes; those
// two stay the plain statement of the rules, and a test holds this to them.
//
// A caller that records every step (the batch tool) passes counts. They come out of
// the step's last pass, where each ordinary person takes its cell's state, which
// spares a second pass over the persons.
template <RandomSource R> void Step(TSimulation& s, R& random, TOrdinaryCounts* counts = nullptr)
{
    const int n = RunSize(s);
    fused::TScratch scratch;
    scratch.Tallies.fill(0);

    // Walk and tally in one pass: the person's new cell is at hand right after the
    // move, and a tally does not depend on the order it is summed in. The states read
    // here are still the ones from before this step.
    random.Randomize();
    const std::span<TPerson> persons = s.Persons.First(n);
    std::size_t next = 0;
    if constexpr (BlockRandomSource<R>) {
        // In groups from the generator's block; a person the plain way where no whole
        // group is left, the block ends within one, or a draw needs a second try.
        while (next < persons.size()) {
            const std::size_t walked = fused::WalkLanes(persons, next, random.Ahead(), scratch);
            random.Take(walked);
            next += walked;
            if (walked == 0)
                fused::WalkOne(persons, next++, random, scratch);
        }
    }
    for (; next < persons.size(); ++next)
        fused::WalkOne(persons, next, random, scratch);

    std::size_t bertaIndex = 0;
    if (n >= 2) {
        bertaIndex = fused::CellIndex(Berta(s));
        if (tally::ReachesBerta(scratch.Tallies[bertaIndex]))
            s.BertaReached = true;
    }
    fused::ClassifyCells(scratch, s.BertaReached);
    if (n >= 2)
        scratch.States[bertaIndex] =
            tally::CellState(scratch.Tallies[bertaIndex], s.BertaReached, true);
    fused::WriteField(scratch, s.Field);

    const std::span<TPerson> ordinary = s.Persons.First(OrdinaryCount(n));
    const auto takeStates = [&](auto count) {
        for (std::size_t k = 0; k < ordinary.size(); ++k) {
            ordinary[k].State = scratch.States[scratch.CellOf[k]];
            count(ordinary[k].State);
        }
    };
    if (counts) {
        // The three counts side by side in one word, each person adding its state's
        // share: one load and one add, no branch (states are random), and no counter in
        // memory whose increments would wait for each other.
        std::uint64_t packed = 0;
        takeStates(
            [&](char state) { packed += fused::CountShare[static_cast<unsigned char>(state)]; });
        const auto field = [&](int k) {
            return static_cast<std::uint32_t>((packed >> (k * fused::CountBits)) &
                                              ((std::uint64_t{1} << fused::CountBits) - 1));
        };
        const auto all = static_cast<std::uint32_t>(ordinary.size());
        *counts = {field(0), field(1), field(2), all - field(0) - field(1) - field(2)};
    } else {
        takeStates([](char) {});
    }

    s.StepCount = static_cast<std::uint16_t>(s.StepCount + 1);
}

} // namespace zirpax
