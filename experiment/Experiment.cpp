/*
 * Answers questions about an experiment by asking whichever alternative its Starts holds, and
 * builds one configuration at a time from it. A shard finds its part of the pairs by arithmetic
 * alone, so it needs nothing from the other parts. The text helpers word cells and configurations
 * for options and messages.
 */
#include "Experiment.h"

#include <algorithm>
#include <stdexcept>

namespace zirpax::experiment {

std::uint64_t TExperiment::Configurations() const
{
    return std::visit([](const auto& starts) { return starts.Count(); }, Starts);
}

std::vector<sensitivity::TFactor> TExperiment::Factors() const
{
    const TDesignPoints* design = Design();
    return design ? design->Ranges().Factors() : std::vector<sensitivity::TFactor>{};
}

TConfiguration TExperiment::Configuration(std::uint64_t c) const&
{
    // A design's points belong to one seed; runs of another would pair wrongly with them.
    const TDesignPoints* design = Design();
    if (design && design->Seed() != Seed)
        throw std::logic_error("a design made for seed " + std::to_string(design->Seed()) +
                               " asked for under seed " + std::to_string(Seed));
    return {std::visit([c](const auto& starts) -> TStartValues { return starts.Start(c); }, Starts),
            Steps, StopWhen};
}

TAxis TExperiment::Axis() const
{
    return std::visit([](const auto& starts) { return starts.Axis(); }, Starts);
}

std::uint64_t TShard::Begin(std::uint64_t pairs) const
{
    // 10 pairs in 4 parts give 10 / 4 = 2 and 10 % 4 = 2, so the parts are [0,3), [3,6), [6,8) and
    // [8,10). Count must not be 0.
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
