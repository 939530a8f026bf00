#pragma once

#include "Model.h"

#include <array>
#include <cstdint>

namespace zirpax {

// The second half of a step: every cell tallies carriers (+1) and deniers (-1) on it,
// the rumour may reach Berta, every cell takes a state from its tally, and every
// ordinary person takes on the state of its cell. Anton and Berta keep theirs.
//
// Without a run (fewer than two persons) there is no Berta: nobody counts and every
// cell becomes "untouched".
void UpdateStates(TSimulation& s);

namespace tally {

// What a person in each state adds to the tally of its cell: a lookup, since a
// person's state is random and a branch on it would often be guessed wrong.
inline constexpr std::array<std::int8_t, 256> Weight = [] {
    std::array<std::int8_t, 256> w{};
    w[static_cast<unsigned char>(StateCarrier)] = +1;
    w[static_cast<unsigned char>(StateDenier)] = -1;
    return w;
}();

inline std::int32_t WeightOf(char state)
{
    return Weight[static_cast<unsigned char>(state)];
}

// A cell's state from its tally. A negative tally means denial once the rumour has
// reached Berta, and passive before; `onBerta` says the cell is Berta's, where a
// balance turns to denial. Plain choices without branches: tallies are random, so a
// branch would often be guessed wrong.
inline char CellState(std::int32_t tally, bool bertaReached, bool onBerta)
{
    const char negative = bertaReached ? StateDenier : StatePassive;
    const char balanced = onBerta ? StateDenier : StateUntouched;
    return tally > 0 ? StateCarrier : (tally < 0 ? negative : balanced);
}

// Berta herself counts -1, so a tally of 0 or more on her cell means a carrier got
// through.
inline bool ReachesBerta(std::int32_t bertaTally)
{
    return bertaTally >= 0;
}

// Every cell's state, Berta's by her own rule. Once a carrier gets through to her the
// rumour has reached her for good, which decides how every cell reads a negative tally:
// so the flag comes first, then `classify(reached)` gives every cell its state by the
// common rule, and last her own cell takes hers, where a balance means denial. `berta`
// is her cell, anything with a Tally and a State (the field's, or the fast step's view
// of its tables), or null without a run.
template <class Cell, class Classify>
void ClassifyWithBerta(Cell* berta, bool& reached, Classify classify)
{
    if (berta && ReachesBerta(berta->Tally))
        reached = true;
    classify(reached);
    if (berta)
        berta->State = CellState(berta->Tally, reached, true);
}

} // namespace tally

} // namespace zirpax
