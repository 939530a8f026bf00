#include "UpdateStates.h"

namespace zirpax {

namespace {

void ClearTallies(TField& field)
{
    for (auto& column : field)
        for (TCell& cell : column)
            cell.Tally = 0;
}

// Carriers and deniers in one pass: the sum does not depend on the order, and every
// state read here is still the one from before this update.
void Tally(TSimulation& s, int n)
{
    for (const TPerson& p : s.Persons.First(n))
        s.Field[p.X][p.Y].Tally += tally::WeightOf(p.State);
}

void Classify(TField& field, bool bertaReached)
{
    for (auto& column : field)
        for (TCell& cell : column)
            cell.State = tally::CellState(cell.Tally, bertaReached, false);
}

} // namespace

void UpdateStates(TSimulation& s)
{
    const int n = RunSize(s);
    ClearTallies(s.Field);
    Tally(s, n);

    tally::ClassifyWithBerta(n >= 2 ? &CellOf(s, Berta(s)) : nullptr, s.BertaReached,
                             [&](bool reached) { Classify(s.Field, reached); });

    for (TPerson& p : s.Persons.First(OrdinaryCount(n)))
        p.State = CellOf(s, p).State;
}

} // namespace zirpax
