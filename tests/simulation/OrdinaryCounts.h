#pragma once

#include "simulation/Model.h"
#include "simulation/Step.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

// The ordinary persons of a run counted one by one, state by state: what the counts a
// step hands out must say, found without the step's packed counting.
inline zirpax::TOrdinaryCounts CountOrdinary(const zirpax::TSimulation& s)
{
    using namespace zirpax;
    const auto ordinary = s.Persons.First(OrdinaryCount(RunSize(s)));
    const auto count = [&](char state) {
        return static_cast<std::uint32_t>(std::ranges::count(ordinary, state, &TPerson::State));
    };
    return {count(StateCarrier), count(StateDenier), count(StatePassive), count(StateUntouched)};
}

namespace zirpax {
// How a failing comparison shows the counts.
inline void PrintTo(const TOrdinaryCounts& c, std::ostream* out)
{
    *out << "carriers " << c.Carriers << ", deniers " << c.Deniers << ", passive " << c.Passive
         << ", untouched " << c.Untouched;
}
} // namespace zirpax
