#pragma once

#include "simulation/Model.h"

#include <cstdint>
#include <vector>

namespace zirpax::batch {

// What every run of an experiment shares: the start inputs, the run length and the seed.
struct TExperiment
{
    int Persons = 1800;
    int AntonX = 0;
    int AntonY = 0;
    int BertaX = FieldSize - 1;
    int BertaY = FieldSize - 1;
    int Steps = 1000;
    std::uint64_t Seed = 0;
};

// The ordinary persons by state after one step, and whether the rumour has reached
// Berta by then.
struct TStepCounts
{
    std::uint32_t Carriers = 0;
    std::uint32_t Deniers = 0;
    std::uint32_t Passive = 0;
    std::uint32_t Untouched = 0;
    bool BertaReached = false;

    friend bool operator==(const TStepCounts&, const TStepCounts&) = default;
};

// Counts persons 1..N-2 of the simulation by state.
TStepCounts CountOrdinary(const TSimulation& s);

// Plays run `run` of the experiment on `s` (whatever an earlier run left in it) and
// puts the counts after each step, steps 1..Steps, into `steps`. The start and every
// step go through the same operations as the window's two buttons.
void ExecuteRun(TSimulation& s, const TExperiment& e, std::uint64_t run,
                std::vector<TStepCounts>& steps);

} // namespace zirpax::batch
