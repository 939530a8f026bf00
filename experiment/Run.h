#pragma once

#include "Experiment.h"
#include "StepCounts.h"
#include "StopCondition.h"
#include "runtime/RunRandom.h"
#include "simulation/Model.h"
#include "simulation/StartConfiguration.h"
#include "simulation/Step.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace zirpax::experiment {

// Looks at nothing: a run played without a movie.
struct TNoWatcher
{
    void Started(const TSimulation&) {}
    void Stepped(const TSimulation&) {}
};

// Plays run `run` of the configuration under the experiment's `seed` on `s` (whatever
// an earlier run left in it) and puts the counts after each step, steps 1..Steps, into
// `steps`; it ends after the first step at which one of the configuration's stop
// conditions holds, tested on the counts the step hands out. The start and every step go through
// the same operations as the window's two buttons. Gives up between two steps once `stop` is set,
// and then returns false. The watcher (anything with Started and Stepped, such as view's movie)
// sees the start and every step.
template <class TWatcher = TNoWatcher>
bool PlayRun(TSimulation& s, const TConfiguration& c, std::uint64_t seed, std::uint64_t run,
             std::vector<TStepCounts>& steps, const std::atomic<bool>* stop = nullptr,
             TWatcher&& watcher = {})
{
    TRunRandom random(seed, run);
    StartConfiguration(s, c.Start, random);
    watcher.Started(s);

    // The run steps as a crowd, which puts it back into `s` only for a watcher and at
    // the end: the person table and the field are the window's, not the step's.
    constexpr bool watched = !std::is_same_v<std::remove_cvref_t<TWatcher>, TNoWatcher>;
    fused::TCrowd crowd;
    crowd.Load(s);
    steps.clear();
    steps.reserve(static_cast<std::size_t>(c.Steps));
    const auto ordinary = static_cast<std::uint32_t>(OrdinaryCount(c.Start.PersonCount));
    std::optional<TStopTest> stopTest;
    if (!c.StopWhen.empty())
        stopTest.emplace(c.StopWhen, ordinary);
    bool played = true;
    for (int step = 0; step < c.Steps; ++step) {
        // A long run of many persons takes seconds; an interrupt must not wait for it.
        if (stop && stop->load(std::memory_order_relaxed)) {
            played = false;
            break;
        }
        TStepCounts& counts = steps.emplace_back();
        static_cast<TOrdinaryCounts&>(counts) = fused::Step(crowd, random);
        counts.BertaReached = crowd.BertaReached;
        if constexpr (watched) {
            crowd.Store(s);
            watcher.Stepped(s);
        }
        if (stopTest && stopTest->Holds(counts))
            break;
    }
    if constexpr (!watched)
        crowd.Store(s);
    return played;
}

} // namespace zirpax::experiment
