/*
 * Plays one run on a simulation the caller owns and records the state counts after each step.
 * ExecuteRun sets the start, then repeats: test the stop flag, step, store the counts, call the
 * watcher.
 */
#include "Experiment.h"

#include "runtime/RunRandom.h"
#include "simulation/Simulation.h"

#include <array>

namespace zirpax::batch {

TStepCounts CountOrdinary(const TSimulation& s)
{
    // One counter per possible letter: no branch per person, whose state is random.
    std::array<std::uint32_t, 256> byLetter{};
    // A simulation that has not run counts nobody, so all four counts come out 0.
    const int ordinary = HasRun(s) ? OrdinaryCount(s.PersonCount) : 0;
    for (const TPerson& p : s.Persons.First(ordinary))
        ++byLetter[static_cast<unsigned char>(p.State)];

    const auto count = [&](char state) { return byLetter[static_cast<unsigned char>(state)]; };
    TStepCounts c;
    c.Carriers = count(StateCarrier);
    c.Deniers = count(StateDenier);
    c.Passive = count(StatePassive);
    // Untouched is what the three letters leave over: 98 ordinary persons with 10 carriers, 5
    // deniers and 3 passive give 80.
    c.Untouched = static_cast<std::uint32_t>(ordinary) - c.Carriers - c.Deniers - c.Passive;
    c.BertaReached = s.BertaReached;
    return c;
}

bool ExecuteRun(TSimulation& s, const TExperiment& e, std::uint64_t run,
                std::vector<TStepCounts>& steps, const std::atomic<bool>* stop,
                TRunWatcher* watcher)
{
    TRunRandom random(e.Seed, run);
    TStartValues input(e.Persons, e.AntonX, e.AntonY, e.BertaX, e.BertaY);
    StartConfiguration(s, input, random);
    if (watcher)
        watcher->Started(s);

    // After an early return `steps` holds the counts of the steps played so far, fewer than
    // e.Steps.
    steps.clear();
    steps.reserve(static_cast<std::size_t>(e.Steps));
    for (int step = 0; step < e.Steps; ++step) {
        // A long run of many persons takes seconds; an interrupt must not wait for it.
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        TOrdinaryCounts counts;
        Step(s, random, &counts);
        steps.push_back(
            {counts.Carriers, counts.Deniers, counts.Passive, counts.Untouched, s.BertaReached});
        if (watcher)
            watcher->Stepped(s);
    }
    return true;
}

} // namespace zirpax::batch
