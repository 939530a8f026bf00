#pragma once

#include "simulation/Step.h"

namespace zirpax::experiment {

// The ordinary persons by state after one step, as the step counts them, and whether
// the rumour has reached Berta by then: all a run keeps of each of its steps.
struct TStepCounts : TOrdinaryCounts
{
    bool BertaReached = false;

    friend bool operator==(const TStepCounts&, const TStepCounts&) = default;
};

} // namespace zirpax::experiment
