#include "UpdateStates.h"

#include <array>

namespace zirpax {

namespace {

// What a person in each state adds to the tally of its cell.
constexpr std::array<std::int8_t, 256> TallyWeight = [] {
    std::array<std::int8_t, 256> w{};
    w[static_cast<unsigned char>(StateCarrier)] = +1;
    w[static_cast<unsigned char>(StateDenier)] = -1;
    return w;
}();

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
        s.Field[p.X][p.Y].Tally += TallyWeight[static_cast<unsigned char>(p.State)];
}

void Classify(TField& field, bool bertaReached)
{
    const char negative = bertaReached ? StateDenier : StatePassive;
    for (auto& column : field)
        for (TCell& cell : column)
            cell.State =
                cell.Tally > 0 ? StateCarrier : (cell.Tally < 0 ? negative : StateUntouched);
}

} // namespace

void UpdateStates(TSimulation& s)
{
    const int n = RunSize(s);
    ClearTallies(s.Field);
    Tally(s, n);

    TCell* bertaCell = n >= 2 ? &CellOf(s, Berta(s)) : nullptr;
    // Berta herself counts -1, so a tally of 0 or more means a carrier got through.
    if (bertaCell && !s.BertaReached && bertaCell->Tally >= 0)
        s.BertaReached = true;

    Classify(s.Field, s.BertaReached);
    // A balance on Berta's own cell turns to denial.
    if (bertaCell && bertaCell->Tally == 0)
        bertaCell->State = StateDenier;

    for (TPerson& p : s.Persons.First(OrdinaryCount(n)))
        p.State = s.Field[p.X][p.Y].State;
}

} // namespace zirpax
