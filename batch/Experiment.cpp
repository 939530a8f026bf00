#include "Experiment.h"

#include "BatchRandom.h"
#include "simulation/Simulation.h"

namespace zirpax::batch {

TStepCounts CountOrdinary(const TSimulation& s)
{
    TStepCounts c;
    c.BertaReached = s.BertaReached;
    const int ordinary = HasRun(s) ? s.PersonCount - 2 : 0;
    for (const TPerson& p : s.Persons.First(ordinary)) {
        switch (p.State) {
        case StateCarrier:
            ++c.Carriers;
            break;
        case StateDenier:
            ++c.Deniers;
            break;
        case StatePassive:
            ++c.Passive;
            break;
        default:
            ++c.Untouched;
            break;
        }
    }
    return c;
}

void ExecuteRun(TSimulation& s, const TExperiment& e, std::uint64_t run,
                std::vector<TStepCounts>& steps)
{
    TBatchRandom random(e.Seed, run);
    TStartValues input(e.Persons, e.AntonX, e.AntonY, e.BertaX, e.BertaY);
    StartConfiguration(s, input, random);

    steps.clear();
    steps.reserve(static_cast<std::size_t>(e.Steps));
    for (int step = 0; step < e.Steps; ++step) {
        MovePersons(s, random);
        UpdateStates(s);
        ++s.StepCount;
        steps.push_back(CountOrdinary(s));
    }
}

} // namespace zirpax::batch
