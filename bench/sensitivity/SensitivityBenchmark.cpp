// The sensitivity library's costs at the sizes an experiment asks for: making a design
// over the start's three factors (persons, Anton's cell, Berta's cell: 5 coordinates),
// and the indices with 1000 bootstrap resamples of one outcome, which an analysis over
// time repeats for every measured step and share.
#include "sensitivity/Design.h"
#include "sensitivity/SobolIndices.h"

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace zirpax::sensitivity;

const TFactorLayout StartLayout({{"persons", 1}, {"anton", 2}, {"berta", 2}});

void BM_SobolDesign(benchmark::State& state)
{
    const TDesign design{TDesignKind::Sobol, static_cast<std::size_t>(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(DesignPoints(design, StartLayout, 2026));
}
BENCHMARK(BM_SobolDesign)->Arg(256)->Arg(4096);

void BM_LatinHypercube(benchmark::State& state)
{
    const TDesign design{TDesignKind::LatinHypercube, static_cast<std::size_t>(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(DesignPoints(design, StartLayout, 2026));
}
BENCHMARK(BM_LatinHypercube)->Arg(1280)->Arg(20480);

// A smooth outcome of all five coordinates, so that every factor has indices.
std::vector<double> SomeOutputs(const TDesignPoints& points)
{
    std::vector<double> outputs;
    for (std::size_t p = 0; p < points.Count(); ++p) {
        const auto u = points[p];
        outputs.push_back(200 * u[0] + std::hypot(u[1] - u[3], u[2] - u[4]) * 100);
    }
    return outputs;
}

void BM_SobolIndices(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> outputs =
        SomeOutputs(DesignPoints({TDesignKind::Sobol, n}, StartLayout, 7));
    const TSaltelliOutputs view(outputs, StartLayout.Factors());
    for (auto _ : state)
        benchmark::DoNotOptimize(SobolIndices(view, {1000, 7, 0.95}));
}
BENCHMARK(BM_SobolIndices)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

// The indices of an analysis over time: many outputs of one design at once, which share
// the bootstrap's draws. The time is per output.
void BM_SobolIndicesOfOutputs(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t Outputs = 64;
    const std::vector<double> first =
        SomeOutputs(DesignPoints({TDesignKind::Sobol, n}, StartLayout, 7));
    std::vector<std::vector<double>> values;
    for (std::size_t o = 0; o < Outputs; ++o) {
        values.push_back(first);
        for (double& v : values.back())
            v *= 1 + 0.01 * static_cast<double>(o);
    }
    std::vector<TSaltelliOutputs> views;
    for (const std::vector<double>& v : values)
        views.emplace_back(v, StartLayout.Factors());
    for (auto _ : state)
        benchmark::DoNotOptimize(SobolIndices(views, {1000, 7, 0.95}));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Outputs));
}
BENCHMARK(BM_SobolIndicesOfOutputs)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
