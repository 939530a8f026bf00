// One simulation step (walk, then tally and state update) on a crowd that has already
// been mixing for a while, so that carriers, deniers and untouched persons all occur
// and the branch predictor gets no easy ride. Times are per step; person_step is the
// time per person and step.
//
// BM_Step is the step the window runs (the fused fast path, its crowd loaded from the
// person table and stored back every step); BM_StepCounted the same with the counts of
// the ordinary persons; BM_CrowdStep the step as the batch tool runs it, a crowd stepping
// through a run with its counts, never stored;
// BM_Operations runs the same step as its separate operations, MovePersons then
// UpdateStates, which stay the plain statement of the rules.
#include "runtime/Random.h"
#include "simulation/Simulation.h"

#include <utility>

#include <benchmark/benchmark.h>

namespace {

using namespace zirpax;

void PrepareRun(TSimulation& s, TClockRandom& random, int persons)
{
    TStartValues defaults(persons, 0, 0, FieldSize - 1, FieldSize - 1);
    StartConfiguration(s, defaults, random);
    for (int step = 0; step < 300; ++step)
        Step(s, random);
}

void PerPersonStep(benchmark::State& state, int persons)
{
    state.counters["person_step"] = benchmark::Counter(
        persons, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs `body` on a run of state.range(0) persons, one call per iteration.
template <class Body> void OnRun(benchmark::State& state, Body body)
{
    static TSimulation s; // as in the program: one long-lived state, never reallocated
    TClockRandom random;
    const auto persons = static_cast<int>(state.range(0));
    PrepareRun(s, random, persons);
    for (auto _ : state) {
        body(s, random);
        benchmark::ClobberMemory();
    }
    PerPersonStep(state, persons);
}

void BM_Step(benchmark::State& state)
{
    OnRun(state, [](TSimulation& s, TClockRandom& random) { Step(s, random); });
}

void BM_StepCounted(benchmark::State& state)
{
    OnRun(state, [](TSimulation& s, TClockRandom& random) {
        TOrdinaryCounts counts;
        Step(s, random, &counts);
        benchmark::DoNotOptimize(counts);
    });
}

void BM_CrowdStep(benchmark::State& state)
{
    static fused::TCrowd crowd;
    bool loaded = false;
    OnRun(state, [&](TSimulation& s, TClockRandom& random) {
        if (!std::exchange(loaded, true)) // the run's first step reads the persons' states
            crowd.Load(s);
        benchmark::DoNotOptimize(fused::Step(crowd, random));
    });
}

void BM_Operations(benchmark::State& state)
{
    OnRun(state, [](TSimulation& s, TClockRandom& random) {
        MovePersons(s, random);
        UpdateStates(s);
        s.StepCount = static_cast<std::uint16_t>(s.StepCount + 1);
    });
}

void BM_MovePersons(benchmark::State& state)
{
    OnRun(state, [](TSimulation& s, TClockRandom& random) { MovePersons(s, random); });
}

void BM_UpdateStates(benchmark::State& state)
{
    OnRun(state, [](TSimulation& s, TClockRandom&) { UpdateStates(s); });
}

BENCHMARK(BM_Step)->Arg(1800)->Arg(5000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StepCounted)->Arg(1800)->Arg(5000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CrowdStep)->Arg(2)->Arg(1800)->Arg(5000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Operations)->Arg(1800)->Arg(5000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MovePersons)->Arg(1800)->Arg(5000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_UpdateStates)->Arg(1800)->Arg(5000)->Unit(benchmark::kNanosecond);

// One bounded draw, and a block of them as the walk takes them.
void BM_Draw(benchmark::State& state)
{
    TPcg32 random(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(random.Random(5));
}
BENCHMARK(BM_Draw);

} // namespace

BENCHMARK_MAIN();
