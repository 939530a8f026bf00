#pragma once

#include "Model.h"
#include "MovePersons.h"
#include "RandomSource.h"
#include "UpdateStates.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zirpax {

namespace fused {

// X and Y lie side by side, so a person's position is one 64-bit word, X in the low
// half. A move is then one addition of a word dX + 2^32 * dY: X + dX never leaves
// 0..59, so no borrow crosses into Y. One load, add and store per person instead of
// two of each, and the word is at hand for the tally.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(TPerson, Y) == offsetof(TPerson, X) + sizeof(std::int32_t));

inline constexpr auto PackedMoves = [] {
    std::array<std::array<std::uint64_t, 5>, walk::MoveRules.size()> moves{};
    for (std::size_t rule = 0; rule < walk::MoveRules.size(); ++rule)
        for (std::size_t r = 0; r < walk::MoveRules[rule].Choices; ++r)
            moves[rule][r] = static_cast<std::uint64_t>(
                std::int64_t{walk::MoveRules[rule].DY[r]} * (std::int64_t{1} << 32) +
                walk::MoveRules[rule].DX[r]);
    return moves;
}();

// Every cell as nobody stands on it: "untouched", tally 0.
void EmptyField(TField& field);

// Every cell's state from its tally, as UpdateStates gives it, but for the balance on
// Berta's cell, which the caller sets.
void ClassifyCells(TField& field, bool bertaReached);

} // namespace fused

// One step of a run as the step command plays it: the walk, the new states, the count.
// The window paints after it; the batch tool counts after it.
//
// It gives exactly what MovePersons, then UpdateStates, then the count give (the same
// draws in the same order, the same field, persons and flag), in fewer passes; those
// two stay the plain statement of the rules, and a test holds this to them.
template <RandomSource R> void Step(TSimulation& s, R& random)
{
    const int n = RunSize(s);
    fused::EmptyField(s.Field);

    // Walk and tally in one pass: the person's new cell is at hand right after the
    // move, and a tally does not depend on the order it is summed in. The states read
    // here are still the ones from before this step.
    random.Randomize();
    for (TPerson& p : s.Persons.First(n)) {
        const std::size_t rule = walk::RuleIndex(p.X, p.Y);
        const auto r = static_cast<std::size_t>(random.Random(walk::MoveRules[rule].Choices));
        std::uint64_t xy;
        std::memcpy(&xy, &p.X, sizeof xy);
        xy += fused::PackedMoves[rule][r];
        std::memcpy(&p.X, &xy, sizeof xy);
        s.Field[static_cast<std::uint32_t>(xy)][xy >> 32].Tally += tally::WeightOf(p.State);
    }

    TCell* bertaCell = n >= 2 ? &CellOf(s, Berta(s)) : nullptr;
    tally::NoteBerta(s, bertaCell);
    fused::ClassifyCells(s.Field, s.BertaReached);
    if (bertaCell && bertaCell->Tally == 0)
        bertaCell->State = tally::CellState(0, s.BertaReached, true);

    for (TPerson& p : s.Persons.First(OrdinaryCount(n)))
        p.State = CellOf(s, p).State;

    s.StepCount = static_cast<std::uint16_t>(s.StepCount + 1);
}

} // namespace zirpax
