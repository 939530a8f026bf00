/*
 * Gives the start values that belong to a configuration's number, for sweeps, designs and listed
 * points. A sweep stores no combinations and computes each start from the number, while the other
 * two look it up in a list filled at construction. For a design, Factors decides which inputs vary
 * and in which order, and both the count and the making of the points build their layout from it,
 * so the two agree.
 */
#include "Starts.h"

#include "sensitivity/IntegerRange.h"

#include <algorithm>

namespace zirpax::experiment {

std::uint64_t TSweep::Count() const
{
    // An empty list makes the count 0, and Start must not be called then, since it divides by the
    // lists' sizes.
    return std::uint64_t{Persons.size()} * Antons.size() * Bertas.size();
}

// Reads c as a number with mixed bases, Berta's cell being the lowest digit. With 2 persons
// values, 3 Antons and 4 Bertas, c = 17 gives Berta 17 % 4 = 1, then Anton 4 % 3 = 1, then persons
// 1. The last index is not reduced, so c must be below Count().
TStartValues TSweep::Start(std::uint64_t c) const
{
    const TCellPosition berta = Bertas[c % Bertas.size()];
    c /= Bertas.size();
    const TCellPosition anton = Antons[c % Antons.size()];
    c /= Antons.size();
    return {Persons[c], anton.X, anton.Y, berta.X, berta.Y};
}

TAxis TSweep::Axis() const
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

std::vector<sensitivity::TFactor> TDesignRanges::Factors() const
{
    // The number beside each name is how many coordinates the factor takes from a point: one for
    // persons, two for a cell's X and Y.
    std::vector<sensitivity::TFactor> factors;
    if (Persons.Ranged())
        factors.push_back({"persons", 1});
    if (Anton.Ranged())
        factors.push_back({"anton", 2});
    if (Berta.Ranged())
        factors.push_back({"berta", 2});
    return factors;
}

std::uint64_t TDesignRanges::Count() const
{
    return sensitivity::PointCount(Design, sensitivity::TFactorLayout(Factors()));
}

namespace {

std::vector<TStartValues> MakeStarts(const TDesignRanges& r, std::uint64_t seed)
{
    const sensitivity::TDesignPoints points =
        sensitivity::DesignPoints(r.Design, sensitivity::TFactorLayout(r.Factors()), seed);
    std::vector<TStartValues> starts;
    starts.reserve(points.Count());
    for (std::size_t i = 0; i < points.Count(); ++i) {
        const std::span<const double> u = points[i];
        std::size_t next = 0; // the factors' coordinates lie in the order of Factors()
        // Uses up a coordinate only for a ranged input, so the calls below must stay in this
        // order. A rectangle from 3,5 to 3,9 still uses two coordinates, although its X can only
        // be 3, because the whole cell counts as ranged.
        const auto take = [&](int low, int high, bool ranged) {
            return ranged ? sensitivity::UnitToInteger(u[next++], low, high) : low;
        };
        const int n = take(r.Persons.Low, r.Persons.High, r.Persons.Ranged());
        const int ax = take(r.Anton.Low.X, r.Anton.High.X, r.Anton.Ranged());
        const int ay = take(r.Anton.Low.Y, r.Anton.High.Y, r.Anton.Ranged());
        const int bx = take(r.Berta.Low.X, r.Berta.High.X, r.Berta.Ranged());
        const int by = take(r.Berta.Low.Y, r.Berta.High.Y, r.Berta.Ranged());
        starts.push_back({n, ax, ay, bx, by});
    }
    return starts;
}

} // namespace

TDesignPoints::TDesignPoints(const TDesignRanges& ranges, std::uint64_t seed)
    : Over(ranges), MadeFrom(seed),
      Starts(std::make_shared<const std::vector<TStartValues>>(MakeStarts(ranges, seed)))
{
}

TGivenPoints::TGivenPoints(std::string path, std::vector<TStartValues> starts)
    : Named(std::move(path)),
      Starts(std::make_shared<const std::vector<TStartValues>>(std::move(starts)))
{
}

bool operator==(const TGivenPoints& a, const TGivenPoints& b)
{
    const auto same = [](const TStartValues& p, const TStartValues& q) {
        return p.PersonCount == q.PersonCount && p.AntonX == q.AntonX && p.AntonY == q.AntonY &&
               p.BertaX == q.BertaX && p.BertaY == q.BertaY;
    };
    // Copies share one list, so equal pointers settle the matter without comparing point by point.
    return a.Named == b.Named &&
           (a.Starts == b.Starts || std::ranges::equal(*a.Starts, *b.Starts, same));
}

} // namespace zirpax::experiment
