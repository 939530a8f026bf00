#pragma once

#include "Model.h"
#include "RandomSource.h"
#include "StepScratch.h"
#include "StepWalk.h"
#include "UpdateStates.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zirpax {

// The ordinary persons (all but Anton and Berta) by state after a step.
struct TOrdinaryCounts
{
    std::uint32_t Carriers = 0;
    std::uint32_t Deniers = 0;
    std::uint32_t Passive = 0;
    std::uint32_t Untouched = 0;

    friend bool operator==(const TOrdinaryCounts&, const TOrdinaryCounts&) = default;
};

namespace fused {

// Every cell's state from its tally by the common rule, as UpdateStates gives it; then
// every cell of the field from the scratch's tallies and states.
void ClassifyByTally(TScratch& scratch, bool bertaReached);
void WriteField(const TScratch& scratch, TField& field);

// Berta's cell as the scratch keeps it, in two tables.
struct TScratchCell
{
    std::int16_t& Tally;
    char& State;
};

// Every cell's state in the scratch, Berta's by her own rule.
inline void ClassifyCells(TSimulation& s, int n, TScratch& scratch)
{
    const std::size_t i = n >= 2 ? CellIndex(Berta(s)) : 0;
    TScratchCell berta{scratch.Tallies[i], scratch.States[i]};
    tally::ClassifyWithBerta(n >= 2 ? &berta : nullptr, s.BertaReached,
                             [&](bool reached) { ClassifyByTally(scratch, reached); });
}

// Every ordinary person takes on the state of the cell the walk noted for it; `count`
// sees each state taken.
struct TNoCount
{
    void operator()(char) const {}
};
template <class Count = TNoCount>
void TakeCellStates(std::span<TPerson> ordinary, const TScratch& scratch, Count count = {})
{
    for (std::size_t k = 0; k < ordinary.size(); ++k) {
        ordinary[k].State = scratch.States[scratch.CellOf[k]];
        count(ordinary[k].State);
    }
}

// A state's share of the counts: carriers, deniers and passive persons in three fields
// of CountBits bits of one word.
inline constexpr int CountBits = 21;
static_assert(MaxPersons < (1 << CountBits) && 3 * CountBits <= 64);
inline constexpr auto CountShare = [] {
    std::array<std::uint64_t, 256> share{};
    share[static_cast<unsigned char>(StateCarrier)] = 1;
    share[static_cast<unsigned char>(StateDenier)] = std::uint64_t{1} << CountBits;
    share[static_cast<unsigned char>(StatePassive)] = std::uint64_t{1} << (2 * CountBits);
    return share;
}();

// TakeCellStates, counting the states taken. The three counts lie side by side in one
// word, each person adding its state's share: one load and one add, no branch (states
// are random), and no counter in memory whose increments would wait for each other.
inline TOrdinaryCounts TakeCellStatesCounting(std::span<TPerson> ordinary, const TScratch& scratch)
{
    std::uint64_t packed = 0;
    TakeCellStates(ordinary, scratch,
                   [&](char state) { packed += CountShare[static_cast<unsigned char>(state)]; });
    const auto field = [&](int k) {
        return static_cast<std::uint32_t>((packed >> (k * CountBits)) &
                                          ((std::uint64_t{1} << CountBits) - 1));
    };
    const auto all = static_cast<std::uint32_t>(ordinary.size());
    return {field(0), field(1), field(2), all - field(0) - field(1) - field(2)};
}

} // namespace fused

// One step of a run as the step command plays it: the walk, the new states, the count.
// The window paints after it; the batch tool takes its counts from it.
//
// It gives exactly what MovePersons, then UpdateStates, then the count give (the same
// draws in the same order, the same field, persons and flag), in fewer passes; those
// two stay the plain statement of the rules, and a test holds this to them.
template <RandomSource R> void Step(TSimulation& s, R& random, TOrdinaryCounts* counts = nullptr)
{
    const int n = RunSize(s);
    fused::TScratch scratch;
    scratch.Tallies.fill(0);

    // Walk and tally in one pass: the person's new cell is at hand right after the move,
    // and a tally does not depend on the order it is summed in. The states read here are
    // still the ones from before this step.
    random.Randomize();
    fused::WalkAndTally(s.Persons.First(n), random, scratch);

    // The states in the scratch's small tables, then the field in one sweep of wide
    // stores.
    fused::ClassifyCells(s, n, scratch);
    fused::WriteField(scratch, s.Field);

    // A caller that records every step (the batch tool) gets the counts from the pass in
    // which the persons take their states, which spares a second pass over them.
    const std::span<TPerson> ordinary = s.Persons.First(OrdinaryCount(n));
    if (counts)
        *counts = fused::TakeCellStatesCounting(ordinary, scratch);
    else
        fused::TakeCellStates(ordinary, scratch);

    s.StepCount = static_cast<std::uint16_t>(s.StepCount + 1);
}

} // namespace zirpax
