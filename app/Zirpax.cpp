// The program's entry: the one simulation and its generator, the main window, the loop.
#include "app/Zirpax2.h"
#include "forms/Application.h"
#include "runtime/Random.h"
#include "simulation/Simulation.h"

namespace {

// The program-wide state: it lives for the whole run and is never allocated again.
zirpax::TSimulation Simulation;
zirpax::TClockRandom Random;

} // namespace

int main(int argc, char** argv)
{
    zirpax::forms::TApplication application(argc, argv);
    application.CreateForm<zirpax::TForm1>(Simulation, Random);
    return application.Run();
}
