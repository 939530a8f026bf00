// One simulation step (walk, then tally and state update) as the step button runs it,
// on a crowd that has already been mixing for a while, so that carriers, deniers and
// untouched persons all occur and the branch predictor gets no easy ride.
#include "runtime/Random.h"
#include "simulation/Simulation.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zirpax;

void PrepareRun(TSimulation& s, TClockRandom& random, int persons)
{
    TStartValues defaults(persons, 0, 0, FieldSize - 1, FieldSize - 1);
    StartConfiguration(s, defaults, random);
    for (int step = 0; step < 300; ++step) {
        MovePersons(s, random);
        UpdateStates(s);
    }
}

void BM_Step(benchmark::State& state)
{
    static TSimulation s; // as in the program: one long-lived state, never reallocated
    TClockRandom random;
    const auto persons = static_cast<int>(state.range(0));
    PrepareRun(s, random, persons);
    for (auto _ : state) {
        Step(s, random);
        benchmark::DoNotOptimize(s.Field[30][30]);
    }
    state.counters["person_step"] = benchmark::Counter(
        persons, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Step)->Arg(1800)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_MovePersons(benchmark::State& state)
{
    static TSimulation s;
    TClockRandom random;
    PrepareRun(s, random, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MovePersons(s, random);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MovePersons)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_UpdateStates(benchmark::State& state)
{
    static TSimulation s;
    TClockRandom random;
    PrepareRun(s, random, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        UpdateStates(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateStates)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state)
{
    TPcg32 random(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(random.Random(5));
}
BENCHMARK(BM_Draw);

} // namespace

BENCHMARK_MAIN();
