#pragma once

#include "simulation/Defaults.h"
#include "simulation/Model.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zirpax::batch {

// An experiment's length when the command line does not say: steps per run, runs of
// each configuration.
inline constexpr int DefaultSteps = 1000;
inline constexpr std::uint64_t DefaultRuns = 100;

// What every run of an experiment shares: the start inputs, the run length and the seed.
struct TExperiment
{
    int Persons = DefaultPersons;
    int AntonX = DefaultAnton.X;
    int AntonY = DefaultAnton.Y;
    int BertaX = DefaultBerta.X;
    int BertaY = DefaultBerta.Y;
    int Steps = DefaultSteps;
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

// Looks at a run as it is played: once it has started, then after every step.
class TRunWatcher
{
public:
    virtual ~TRunWatcher() = default;
    virtual void Started(const TSimulation& s) = 0;
    virtual void Stepped(const TSimulation& s) = 0;
};

// Plays run `run` of the experiment on `s` (whatever an earlier run left in it) and
// puts the counts after each step, steps 1..Steps, into `steps`. The start and every
// step go through the same operations as the window's two buttons. Gives up between
// two steps once `stop` is set, and then returns false. A watcher, if given, sees it.
bool ExecuteRun(TSimulation& s, const TExperiment& e, std::uint64_t run,
                std::vector<TStepCounts>& steps, const std::atomic<bool>* stop = nullptr,
                TRunWatcher* watcher = nullptr);

} // namespace zirpax::batch
