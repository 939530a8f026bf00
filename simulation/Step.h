#pragma once

#include "Model.h"
#include "MovePersons.h"
#include "RandomSource.h"
#include "UpdateStates.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zirpax {

namespace fused {

// X and Y lie side by side, so a person's position is one 64-bit word, X in the low
// half. A move is then one addition of a word dX + 2^32 * dY: X + dX never leaves
// 0..59, so no borrow crosses into Y. One load, add and store per person instead of
// two of each, and the word is at hand for the tally.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(TPerson, Y) == offsetof(TPerson, X) + sizeof(std::int32_t));

// Each move also as the change of the cell's index X * FieldSize + Y, so the new
// cell's index is one addition away from the old one.
struct TPackedMove
{
    std::uint64_t XY;
    std::int64_t Cell;
};

inline constexpr auto PackedMoves = [] {
    std::array<std::array<TPackedMove, 5>, walk::MoveRules.size()> moves{};
    for (std::size_t rule = 0; rule < walk::MoveRules.size(); ++rule)
        for (std::size_t r = 0; r < walk::MoveRules[rule].Choices; ++r) {
            const std::int64_t dx = walk::MoveRules[rule].DX[r];
            const std::int64_t dy = walk::MoveRules[rule].DY[r];
            moves[rule][r] = {static_cast<std::uint64_t>(dy * (std::int64_t{1} << 32) + dx),
                              dx * FieldSize + dy};
        }
    return moves;
}();

// The walk's rule for every cell, worked out once: one lookup by the cell's index
// instead of classifying X and Y apart and combining them.
inline constexpr auto RuleOfCell = [] {
    std::array<std::uint8_t, FieldSize * FieldSize> rules{};
    for (int x = 0; x < FieldSize; ++x)
        for (int y = 0; y < FieldSize; ++y)
            rules[static_cast<std::size_t>(x * FieldSize + y)] =
                static_cast<std::uint8_t>(3 * walk::Border(x) + walk::Border(y));
    return rules;
}();

// The tallies and states of a step while it runs, one entry per cell, indexed
// X * FieldSize + Y like the field. Why not count in the field itself: a cell there
// takes 8 bytes, and the field (28 KiB) with the person table (up to 59 KiB) overflows
// the processor's first-level cache, so tallies would often wait for the next level.
// These take 3 bytes a cell and stay there; the field is written once, front to back,
// at the end, in wide stores.
struct TScratch
{
    std::array<std::int16_t, FieldSize * FieldSize> Tallies; // |tally| <= MaxPersons
    std::array<char, FieldSize * FieldSize> States;
};
static_assert(MaxPersons <= INT16_MAX);

inline std::size_t CellIndex(std::uint64_t xy)
{
    return static_cast<std::uint32_t>(xy) * std::size_t{FieldSize} + (xy >> 32);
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
    for (TPerson& p : s.Persons.First(n)) {
        assert(IsCoordinate(p.X) && IsCoordinate(p.Y));
        std::uint64_t xy;
        std::memcpy(&xy, &p.X, sizeof xy);
        const std::size_t cell = fused::CellIndex(xy);
        const std::size_t rule = fused::RuleOfCell[cell];
        const auto r = static_cast<std::size_t>(random.Random(walk::MoveRules[rule].Choices));
        assert(r < walk::MoveRules[rule].Choices);
        const fused::TPackedMove& move = fused::PackedMoves[rule][r];
        xy += move.XY;
        std::memcpy(&p.X, &xy, sizeof xy);
        scratch.Tallies[cell + static_cast<std::size_t>(move.Cell)] += tally::WeightOf(p.State);
    }

    std::size_t bertaIndex = 0;
    if (n >= 2) {
        const TPerson& berta = Berta(s);
        bertaIndex = static_cast<std::size_t>(berta.X * FieldSize + berta.Y);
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
        for (TPerson& p : ordinary) {
            p.State = scratch.States[static_cast<std::size_t>(p.X * FieldSize + p.Y)];
            count(p.State);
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
