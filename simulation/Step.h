#pragma once

#include "Model.h"
#include "MovePersons.h"
#include "RandomSource.h"
#include "UpdateStates.h"

namespace zirpax {

// One step of a run as the step command plays it: the walk, the new states, the count.
// The window paints after it; the batch tool counts after it.
template <RandomSource R> void Step(TSimulation& s, R& random)
{
    MovePersons(s, random);
    UpdateStates(s);
    s.StepCount = static_cast<std::uint16_t>(s.StepCount + 1);
}

} // namespace zirpax
