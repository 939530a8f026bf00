// One press of "Labern" on the real window: the walk, the tally, the repaint of all
// 3600 squares and the counter label, at the default and the largest crowd.
#include "app/WindowRandom.h"
#include "app/Zirpax2.h"
#include "forms/Button.h"
#include "forms/Edit.h"
#include "simulation/Simulation.h"

#include <memory>

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace zirpax;

namespace {

// The window with a run of the given size started, as after "Startkonfiguration".
struct TStartedWindow
{
    // With `seeded`, the runs of a seed (Zirpax --seed), else the clock's.
    explicit TStartedWindow(int persons, bool seeded = false)
        : Random(seeded ? TWindowRandom::Seeded(7) : TWindowRandom()),
          Simulation(std::make_unique<TSimulation>()),
          Form(std::make_unique<TForm1>(*Simulation, Random))
    {
        Form->Edit5->SetText(QString::number(persons));
        Form->Button1Click(*Form->Button1);
    }

    TWindowRandom Random;
    std::unique_ptr<TSimulation> Simulation;
    std::unique_ptr<TForm1> Form;
};

void BM_LabernPress(benchmark::State& state)
{
    TStartedWindow window(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        window.Form->Button2->Click();
    benchmark::DoNotOptimize(window.Simulation->Field);
}
BENCHMARK(BM_LabernPress)
    ->ArgNames({"persons", "seeded"})
    ->ArgsProduct({{1800, 5000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The press and the screen update it causes, on a shown window.
void BM_LabernPressWithScreenUpdate(benchmark::State& state)
{
    TStartedWindow window(static_cast<int>(state.range(0)));
    window.Form->Show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.Form->Button2->Click();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LabernPressWithScreenUpdate)->Arg(1800)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_PaintField(benchmark::State& state)
{
    TStartedWindow window(1800);
    window.Form->Button2->Click();
    for (auto _ : state)
        window.Form->PaintField();
}
BENCHMARK(BM_PaintField)->Unit(benchmark::kMicrosecond);

} // namespace
