/*
 * Turns an experiment's value lists, or its design, into numbered configurations, and divides the
 * numbered pairs among shards. A sweep takes a configuration's number apart digit by digit, one
 * digit for each list, while a design looks its start up among points made from the seed.
 * PlaceDesign stores those starts with their seed, and Configuration uses the store only while
 * that seed is still the experiment's.
 */
#include "Experiment.h"

#include "sensitivity/IntegerRange.h"

#include <algorithm>

namespace zirpax::experiment {

std::uint64_t TExperiment::Configurations() const
{
    if (Design)
        return sensitivity::PointCount(*Design, sensitivity::TFactorLayout(Factors()));
    return std::uint64_t{Persons.size()} * Antons.size() * Bertas.size();
}

std::vector<sensitivity::TFactor> TExperiment::Factors() const
{
    // The number beside each name is how many coordinates of a point the factor takes: a cell
    // needs X and Y. DesignStarts reads them in this same order, so the two must change together.
    std::vector<sensitivity::TFactor> factors;
    if (Persons.size() == 2)
        factors.push_back({"persons", 1});
    if (Antons.size() == 2)
        factors.push_back({"anton", 2});
    if (Bertas.size() == 2)
        factors.push_back({"berta", 2});
    return factors;
}

void TExperiment::PlaceDesign()
{
    // Configuration compares only the seed, so a changed range or design needs a new call.
    DesignStarts = Design ? experiment::DesignStarts(*this) : std::vector<TStartValues>{};
    DesignSeed = Seed;
}

std::vector<TStartValues> DesignStarts(const TExperiment& e)
{
    const sensitivity::TFactorLayout layout(e.Factors());
    const sensitivity::TDesignPoints points = sensitivity::DesignPoints(*e.Design, layout, e.Seed);
    std::vector<TStartValues> starts;
    starts.reserve(points.Count());
    for (std::size_t i = 0; i < points.Count(); ++i) {
        const std::span<const double> u = points[i];
        std::size_t next = 0; // the factors' coordinates lie in the order of Factors()
        // A fixed input uses up no coordinate. With persons fixed and Anton's cell ranged, u[0] is
        // his X and u[1] his Y. Each ranged call moves next on, so the calls below must keep their
        // order.
        const auto take = [&](int low, int high, bool ranged) {
            return ranged ? sensitivity::UnitToInteger(u[next++], low, high) : low;
        };
        const bool persons = e.Persons.size() == 2;
        const bool anton = e.Antons.size() == 2;
        const bool berta = e.Bertas.size() == 2;
        const TCellPosition a0 = e.Antons.front(), a1 = e.Antons.back();
        const TCellPosition b0 = e.Bertas.front(), b1 = e.Bertas.back();
        const int n = take(e.Persons.front(), e.Persons.back(), persons);
        const int ax = take(a0.X, a1.X, anton);
        const int ay = take(a0.Y, a1.Y, anton);
        const int bx = take(b0.X, b1.X, berta);
        const int by = take(b0.Y, b1.Y, berta);
        starts.push_back({n, ax, ay, bx, by});
    }
    return starts;
}

TConfiguration TExperiment::Configuration(std::uint64_t c) const
{
    if (Design) {
        const TStartValues start = !DesignStarts.empty() && DesignSeed == Seed
                                       ? DesignStarts[c]
                                       : experiment::DesignStarts(*this)[c];
        return {start, Steps, StopWhen};
    }
    // With 2 Antons and 3 Bertas, c = 7 picks Bertas[1] and leaves 2, which picks Antons[0] and
    // leaves 1, the index into Persons.
    const TCellPosition berta = Bertas[c % Bertas.size()];
    c /= Bertas.size();
    const TCellPosition anton = Antons[c % Antons.size()];
    c /= Antons.size();
    return {{Persons[c], anton.X, anton.Y, berta.X, berta.Y}, Steps, StopWhen};
}

TAxis TExperiment::Axis() const
{
    if (Design)
        return TAxis::Design;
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
    // Ten pairs in three parts begin at 0, 4 and 7: part 2 gets 2 * 3 + min(2, 1) = 7.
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
