// Zirpax's step against the tuned reference, in one run: with
// --benchmark_enable_random_interleaving=true and --benchmark_repetitions=K the
// rounds of all of them take turns, so a busy neighbour slows each alike.
//
// BM_Reference/P: the reference built with -march=native; BM_Step/P/L: zirpax's step
// as the batch tool runs it (one crowd through the run, counting), the walk in groups of L (16 with
// AVX-512, 8 with AVX2), picked explicitly; a version this processor does not run is skipped. Both
// play a run of P persons that has been mixing for 300 steps.
#include "Reference.h"
#include "runtime/RunRandom.h"
#include "simulation/Simulation.h"

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

void PerPersonStep(benchmark::State& state, int persons)
{
    state.counters["person_step"] = benchmark::Counter(
        persons, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Reference(benchmark::State& state)
{
    static reference::TCrowd crowd;
    const auto persons = static_cast<int>(state.range(0));
    reference::Start(crowd, persons, 2026);
    reference::TCounts counts;
    std::uint64_t step = 0;
    for (; step < 300; ++step)
        reference::Step(crowd, 2026, step, counts);
    for (auto _ : state) {
        reference::Step(crowd, 2026, step++, counts);
        benchmark::DoNotOptimize(counts);
        benchmark::ClobberMemory();
    }
    PerPersonStep(state, persons);
}

void BM_Step(benchmark::State& state)
{
    using namespace zirpax;
    const auto lanes = static_cast<std::size_t>(state.range(1));
    const auto version = std::ranges::find_if(
        fused::WalkVersions, [&](const auto& v) { return v.Lanes == lanes && v.Runs(); });
    if (version == fused::WalkVersions.end()) {
        state.SkipWithError("this processor does not run that walk");
        return;
    }
    fused::PickWalkVersion(*version);
    static TSimulation s;
    static fused::TCrowd crowd;
    const auto persons = static_cast<int>(state.range(0));
    TRunRandom random(2026, 0);
    StartConfiguration(s, TStartValues(persons, 0, 0, FieldSize - 1, FieldSize - 1), random);
    crowd.Load(s);
    for (int step = 0; step < 300; ++step)
        fused::Step(crowd, random);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fused::Step(crowd, random));
        benchmark::ClobberMemory();
    }
    PerPersonStep(state, persons);
}

BENCHMARK(BM_Reference)->Arg(1800)->Arg(5000);
BENCHMARK(BM_Step)->Args({1800, 16})->Args({5000, 16})->Args({1800, 8})->Args({5000, 8});

} // namespace

BENCHMARK_MAIN();
