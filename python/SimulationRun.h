#pragma once

#include "runtime/RunRandom.h"
#include "simulation/Model.h"
#include "simulation/StartConfiguration.h"
#include "simulation/Step.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zirpax::python {

// A saved state that does not read back as a run: cut short, from another version, or
// with a value no run can hold.
class EStateFault : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// One run as the module plays it: run `run` of `seed` on its own model, started and
// stepped by the operations the window's two buttons call, with the generator the batch
// tool gives that run. So the same seed and run give the same steps as zirpax-batch and
// as the window started with --seed.
class TSimulationRun
{
public:
    // The values must be in range (std::out_of_range otherwise, as StartRun throws).
    TSimulationRun(const TStartValues& start, std::uint64_t seed, std::uint64_t run);

    // One step, counted as the batch tool counts it.
    void Step()
    {
        LastCounts = fused::Step(*Crowd, Random);
        Stored = false;
        ++Steps;
    }

    // The model as the last step left it: the run steps as a crowd of its own, put back
    // into the model only when it is looked at.
    const TSimulation& Simulation() const
    {
        if (!Stored)
            Crowd->Store(Model);
        Stored = true;
        return Model;
    }
    const TStartValues& Start() const { return StartValues; }
    std::uint64_t Seed() const { return RunSeed; }
    std::uint64_t Run() const { return Random.Run(); }
    // The steps played since the start; the model's own counter wraps at 65536.
    std::uint64_t StepsPlayed() const { return Steps; }
    // The ordinary persons by state after the last step; all untouched before the first.
    const TOrdinaryCounts& Counts() const { return LastCounts; }

    // The whole state as bytes, and a run made from them again, which goes on exactly as
    // this one would. Restore checks everything it reads (EStateFault).
    std::string Save() const;
    static std::unique_ptr<TSimulationRun> Restore(std::string_view bytes);

private:
    TSimulationRun(const TStartValues& start, std::uint64_t seed, std::uint64_t run,
                   std::uint64_t steps);

    mutable TSimulation Model;
    std::unique_ptr<fused::TCrowd> Crowd = std::make_unique<fused::TCrowd>();
    mutable bool Stored = true;
    TRunRandom Random;
    TStartValues StartValues;
    std::uint64_t RunSeed;
    std::uint64_t Steps = 0;
    TOrdinaryCounts LastCounts;
};

} // namespace zirpax::python
