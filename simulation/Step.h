#pragma once

#include "Crowd.h"
#include "Model.h"
#include "RandomSource.h"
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

// The persons standing on cells of positive and of negative tally, Anton and Berta
// among them, and the most on any one cell.
struct TOccupancy
{
    std::uint32_t OnPositive = 0;
    std::uint32_t OnNegative = 0;
    std::uint32_t MostOnACell = 0;
};

// Every cell's letter by the common rule as UpdateStates gives it, from the counts; and
// who stands where.
TOccupancy ClassifyIntoLetters(TCrowd& crowd, bool bertaReached);
// The field classified with AVX2 where the processor has it (the default), or the plain
// way that runs anywhere: a test holds each to the other.
void PickFieldWays(bool vectors);
// A cell's tally as the walk counted it, before the cells are classified.
std::int32_t CountedTally(const TCrowd& crowd, std::size_t cell);

// Berta's cell: its tally from the counts and its letter.
struct TBertaCell
{
    std::int32_t Tally;
    char& State;
};

// Each ordinary person's state written as its own again, from its cell's.
inline void TakeCellStates(TCrowd& c)
{
    for (std::size_t k = 0; k < static_cast<std::size_t>(OrdinaryCount(c.PersonCount)); ++k)
        c.PersonState[k] = c.States[PackedCell(c.Position[k])];
}

// Every cell, Berta's by her own rule; then the ordinary persons by the state they are
// about to take. They stand on the cells counted, so the counts come per cell: a cell's
// persons all take its state. Anton and Berta, who keep theirs, are taken away again.
// From then on the ordinary persons' states are their cells', and the next step counts
// by moves; where a cell holds more than MostOnACellForFlows persons, the states are
// written per person instead, and the next step counts them one by one (never seen in
// a run from a random start, but a run may begin with everyone on one cell).
inline TOrdinaryCounts ClassifyCells(TCrowd& c)
{
    const int n = c.PersonCount;
    const auto cellOf = [&](int k) { return PackedCell(c.Position[static_cast<std::size_t>(k)]); };
    const std::size_t bertaCell = n >= 2 ? cellOf(n - 2) : 0;
    TBertaCell berta{n >= 2 ? CountedTally(c, bertaCell) : 0, c.States[bertaCell]};
    TOccupancy on;
    tally::ClassifyWithBerta(n >= 2 ? &berta : nullptr, c.BertaReached,
                             [&](bool reached) { on = ClassifyIntoLetters(c, reached); });
    c.Stepped = true;
    if (c.CountedByMoves) {
        for (int k : {n - 2, n - 1}) {
            if (k >= 0) {
                c.ExtraPersons[cellOf(k)] = 0;
                c.ExtraTally[cellOf(k)] = 0;
            }
        }
    }
    c.StatesByCell = on.MostOnACell <= MostOnACellForFlows;
    if (!c.StatesByCell)
        TakeCellStates(c);
    if (n < 2)
        return {};
    c.Signs[c.SignsNow][FlowPad + bertaCell] = tally::WeightOf(berta.State);

    std::uint32_t byState[256]{};
    byState[static_cast<unsigned char>(StateCarrier)] = on.OnPositive;
    byState[static_cast<unsigned char>(c.BertaReached ? StateDenier : StatePassive)] =
        on.OnNegative;
    // Her cell with a balance is the one that turns to denial.
    if (berta.Tally == 0)
        byState[static_cast<unsigned char>(StateDenier)] += c.Persons(bertaCell);
    for (int k : {n - 2, n - 1})
        --byState[static_cast<unsigned char>(c.States[cellOf(k)])];

    const std::uint32_t carriers = byState[static_cast<unsigned char>(StateCarrier)];
    const std::uint32_t deniers = byState[static_cast<unsigned char>(StateDenier)];
    const std::uint32_t passive = byState[static_cast<unsigned char>(StatePassive)];
    const auto ordinary = static_cast<std::uint32_t>(OrdinaryCount(n));
    return {carriers, deniers, passive, ordinary - carriers - deniers - passive};
}

// One step of the crowd: the walk, the new states, the count.
template <RandomSource R> TOrdinaryCounts Step(TCrowd& c, R& random)
{
    // Walk and count in one pass: the person's new cell is at hand right after the move,
    // and a count does not depend on the order it is summed in. The states read here are
    // still the ones from before this step.
    random.Randomize();
    WalkAndCount(c, random);
    const TOrdinaryCounts taken = ClassifyCells(c);
    c.StepCount = static_cast<std::uint16_t>(c.StepCount + 1);
    return taken;
}

} // namespace fused

// One step of a run as the step command plays it: the walk, the new states, the count.
// The window paints after it; the batch tool steps a crowd of its own through a whole
// run and takes its counts from it.
//
// It gives exactly what MovePersons, then UpdateStates, then the count give (the same
// draws in the same order, the same field, persons and flag), in fewer passes; those
// two stay the plain statement of the rules, and a test holds this to them.
template <RandomSource R> void Step(TSimulation& s, R& random, TOrdinaryCounts* counts = nullptr)
{
    fused::TCrowd crowd;
    crowd.Load(s);
    const TOrdinaryCounts taken = fused::Step(crowd, random);
    crowd.Store(s);
    if (counts)
        *counts = taken;
}

} // namespace zirpax
