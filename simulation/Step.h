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

// The persons standing on cells of positive and of negative tally, Anton and Berta
// among them.
struct TOccupancy
{
    std::uint32_t OnPositive = 0;
    std::uint32_t OnNegative = 0;
};

// Every cell of the field, its tally and its state by the common rule as UpdateStates
// gives them, from the counts; and who stands where.
TOccupancy ClassifyIntoField(TScratch& scratch, TField& field, bool bertaReached);
void ClearCounts(TScratch& scratch);

inline TCell& FieldCell(TField& field, std::size_t cell)
{
    return field[cell / FieldSize][cell % FieldSize];
}

// Berta's cell: its tally from the counts, before the field has it, and its state in
// the field.
struct TBertaCell
{
    std::int32_t Tally;
    char& State;
};

// Every cell of the field, Berta's by her own rule; then the ordinary persons by the
// state they are about to take. They stand where the walk noted, so the counts come per
// cell: a cell's persons all take its state. Anton and Berta, who keep theirs, are
// taken away again.
inline TOrdinaryCounts ClassifyCells(TSimulation& s, int n, TScratch& scratch)
{
    const std::size_t bertaCell = n >= 2 ? scratch.CellOf[static_cast<std::size_t>(n - 2)] : 0;
    TBertaCell berta{scratch.Tally(bertaCell), FieldCell(s.Field, bertaCell).State};
    TOccupancy on;
    tally::ClassifyWithBerta(n >= 2 ? &berta : nullptr, s.BertaReached, [&](bool reached) {
        on = ClassifyIntoField(scratch, s.Field, reached);
    });
    if (n < 2)
        return {};
    scratch.States[bertaCell] = berta.State;

    std::uint32_t byState[256]{};
    byState[static_cast<unsigned char>(StateCarrier)] = on.OnPositive;
    byState[static_cast<unsigned char>(s.BertaReached ? StateDenier : StatePassive)] =
        on.OnNegative;
    // Her cell with a balance is the one that turns to denial.
    if (berta.Tally == 0)
        byState[static_cast<unsigned char>(StateDenier)] += scratch.Persons(bertaCell);
    for (int k : {n - 2, n - 1})
        --byState[static_cast<unsigned char>(
            FieldCell(s.Field, scratch.CellOf[static_cast<std::size_t>(k)]).State)];

    const std::uint32_t carriers = byState[static_cast<unsigned char>(StateCarrier)];
    const std::uint32_t deniers = byState[static_cast<unsigned char>(StateDenier)];
    const std::uint32_t passive = byState[static_cast<unsigned char>(StatePassive)];
    const auto ordinary = static_cast<std::uint32_t>(OrdinaryCount(n));
    return {carriers, deniers, passive, ordinary - carriers - deniers - passive};
}

// Every ordinary person takes on the state of the cell the walk noted for it.
void TakeCellStates(std::span<TPerson> ordinary, const TScratch& scratch);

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
    fused::ClearCounts(scratch);

    // Walk and count in one pass: the person's new cell is at hand right after the move,
    // and a count does not depend on the order it is summed in. The states read here are
    // still the ones from before this step.
    random.Randomize();
    fused::WalkAndCount(s.Persons.First(n), random, scratch);

    // The field in one sweep of wide stores, with the counts of the states the persons
    // are about to take and a byte a cell of the letters; then the persons take theirs
    // from those.
    const TOrdinaryCounts taken = fused::ClassifyCells(s, n, scratch);
    fused::TakeCellStates(s.Persons.First(OrdinaryCount(n)), scratch);
    if (counts)
        *counts = taken;

    s.StepCount = static_cast<std::uint16_t>(s.StepCount + 1);
}

} // namespace zirpax
