// A run of 1000 steps in the default configuration, without and with its movie (one
// frame per step, to memory): what the movie costs in time, and how big it is.
#include "runtime/Random.h"
#include "simulation/Simulation.h"
#include "view/FieldView.h"
#include "view/RunMovie.h"

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

using namespace zirpax;

namespace {

constexpr int Steps = 1000;

void Start(TSimulation& s, TClockRandom& random)
{
    StartConfiguration(s,
                       TStartValues(DefaultPersons, DefaultAnton.X, DefaultAnton.Y, DefaultBerta.X,
                                    DefaultBerta.Y),
                       random);
}

void BM_RunWithoutMovie(benchmark::State& state)
{
    const auto s = std::make_unique<TSimulation>();
    for (auto _ : state) {
        std::uint64_t clock = 0;
        TClockRandom random([&clock] { return ++clock; });
        Start(*s, random);
        for (int k = 0; k < Steps; ++k)
            Step(*s, random);
        benchmark::DoNotOptimize(s->Field);
    }
}
BENCHMARK(BM_RunWithoutMovie)->Unit(benchmark::kMillisecond);

// Argument: the movie's K, a frame after every K-th step.
void BM_RunWithMovie(benchmark::State& state)
{
    const auto s = std::make_unique<TSimulation>();
    const int every = static_cast<int>(state.range(0));
    std::string bytes;
    for (auto _ : state) {
        bytes.clear();
        std::uint64_t clock = 0;
        TClockRandom random([&clock] { return ++clock; });
        view::TRunMovie movie([&bytes](std::string_view b) { bytes.append(b); }, every, 100);
        Start(*s, random);
        movie.Started(*s);
        for (int k = 0; k < Steps; ++k) {
            Step(*s, random);
            movie.Stepped(*s);
        }
        movie.Finish();
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_RunWithMovie)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The parts of one frame: painting the field into the picture, then the frame written.
void BM_PaintFieldPicture(benchmark::State& state)
{
    const auto s = std::make_unique<TSimulation>();
    TClockRandom random;
    Start(*s, random);
    for (int k = 0; k < 300; ++k)
        Step(*s, random);
    view::TFieldPicture picture;
    for (auto _ : state) {
        picture.PaintField(*s);
        benchmark::DoNotOptimize(picture.Image().constBits());
    }
}
BENCHMARK(BM_PaintFieldPicture)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
