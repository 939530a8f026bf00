#include "Experiment.h"

#include <algorithm>

namespace zirpax::experiment {

TConfiguration TExperiment::Configuration(std::uint64_t c) const
{
    const TCellPosition berta = Bertas[c % Bertas.size()];
    c /= Bertas.size();
    const TCellPosition anton = Antons[c % Antons.size()];
    c /= Antons.size();
    return {{Persons[c], anton.X, anton.Y, berta.X, berta.Y}, Steps, StopWhen};
}

TAxis TExperiment::Axis() const
{
    const int varying = (Persons.size() > 1) + (Antons.size() > 1) + (Bertas.size() > 1);
    if (varying > 1)
        return TAxis::Several;
    if (Persons.size() > 1)
        return TAxis::Persons;
    if (Antons.size() > 1)
        return TAxis::Anton;
    if (Bertas.size() > 1)
        return TAxis::Berta;
    return TAxis::None;
}

std::uint64_t TShard::Begin(std::uint64_t pairs) const
{
    return Index * (pairs / Count) + std::min(Index, pairs % Count);
}

std::uint64_t TShard::End(std::uint64_t pairs) const
{
    return Begin(pairs) + pairs / Count + (Index < pairs % Count ? 1 : 0);
}

std::string CellText(TCellPosition cell)
{
    return std::to_string(cell.X) + "," + std::to_string(cell.Y);
}

std::string DescribeConfiguration(const TConfiguration& c)
{
    return "persons " + std::to_string(c.Start.PersonCount) + ", Anton at " + CellText(c.Anton()) +
           ", Berta at " + CellText(c.Berta());
}

} // namespace zirpax::experiment
