/*
 * Maps the numbers of a sweep to work and to text: a configuration number to its start values, a
 * shard to its range of pairs, and a sweep to the arguments that describe it. Nothing here changes
 * the sweep or the shard.
 */
#include "Sweep.h"

#include <algorithm>

namespace zirpax::batch {

TExperiment TSweep::Configuration(std::uint64_t c) const
{
    // Takes c apart like a number with mixed digits, the fastest one first. With 2 persons values,
    // 1 Anton cell and 3 Berta cells, c = 4 gives Berta 4 % 3 = 1, then c = 1, Anton 0 and
    // Persons[1]. c must be below Configurations(), or the last index runs past Persons.
    const std::size_t berta = c % Bertas.size();
    c /= Bertas.size();
    const std::size_t anton = c % Antons.size();
    c /= Antons.size();
    TExperiment e;
    e.Persons = Persons[c];
    e.AntonX = Antons[anton].X;
    e.AntonY = Antons[anton].Y;
    e.BertaX = Bertas[berta].X;
    e.BertaY = Bertas[berta].Y;
    e.Steps = Steps;
    e.Seed = Seed;
    return e;
}

TSweepAxis TSweep::Axis() const
{
    const int varying = (Persons.size() > 1) + (Antons.size() > 1) + (Bertas.size() > 1);
    if (varying > 1)
        return TSweepAxis::Several;
    if (Persons.size() > 1)
        return TSweepAxis::Persons;
    if (Antons.size() > 1)
        return TSweepAxis::Anton;
    if (Bertas.size() > 1)
        return TSweepAxis::Berta;
    return TSweepAxis::None;
}

std::uint64_t TShard::Begin(std::uint64_t pairs) const
{
    // For 10 pairs in 3 parts the quotient is 3 and the remainder 1, so the parts begin at 0, 4
    // and 7. Dividing before multiplying keeps the product within pairs for every Index below
    // Count, which must not be 0.
    return Index * (pairs / Count) + std::min(Index, pairs % Count);
}

std::uint64_t TShard::End(std::uint64_t pairs) const
{
    return Begin(pairs) + pairs / Count + (Index < pairs % Count ? 1 : 0);
}

std::string ExperimentArguments(const TSweep& sweep, const TShard& shard, bool withShard)
{
    const auto cell = [](const TCell& c) {
        return std::to_string(c.X) + "," + std::to_string(c.Y);
    };
    std::string line = "--seed " + std::to_string(sweep.Seed) + " --steps " +
                       std::to_string(sweep.Steps) + " --runs " + std::to_string(sweep.Runs);
    for (int persons : sweep.Persons)
        line += " --persons " + std::to_string(persons);
    for (const TCell& anton : sweep.Antons)
        line += " --anton " + cell(anton);
    for (const TCell& berta : sweep.Bertas)
        line += " --berta " + cell(berta);
    if (withShard)
        line += " --shard " + std::to_string(shard.Index) + "/" + std::to_string(shard.Count);
    return line;
}

std::string DescribeConfiguration(const TExperiment& e)
{
    return "persons " + std::to_string(e.Persons) + ", Anton at " + std::to_string(e.AntonX) + "," +
           std::to_string(e.AntonY) + ", Berta at " + std::to_string(e.BertaX) + "," +
           std::to_string(e.BertaY);
}

} // namespace zirpax::batch
