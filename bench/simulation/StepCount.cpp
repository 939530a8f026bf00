// Steps for callgrind, which counts instructions rather than time and so gives the same
// figure on a busy machine as on an idle one:
//
//   valgrind --tool=callgrind --toggle-collect='*MeasuredSteps*'
//       step_count PERSONS STEPS [LANES [MIXING]]
//
// plays STEPS steps of a run of PERSONS persons that has been mixing for MIXING steps
// (300), counting the ordinary persons as the batch tool does; LANES picks the walk's
// version (16, 8 or 1; 0, the default, the widest this processor runs). The instructions per
// person-step are the count divided by PERSONS * STEPS.
#include "runtime/Decimal.h"
#include "runtime/RunRandom.h"
#include "simulation/Simulation.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

using namespace zirpax;

// The steps as the batch tool plays them: one crowd through the run.
template <class R> std::uint32_t Steps(fused::TCrowd& crowd, R& random, int steps)
{
    std::uint32_t carriers = 0;
    for (int step = 0; step < steps; ++step)
        carriers += fused::Step(crowd, random).Carriers;
    return carriers;
}

// Only the steps measured, not the run's start or its mixing, come into the count.
[[gnu::noinline]] std::uint32_t MeasuredSteps(fused::TCrowd& crowd, TRunRandom& random, int steps)
{
    return Steps(crowd, random, steps);
}

bool Read(const char* text, std::uint64_t& value)
{
    return ReadDecimal(std::string_view(text), value) == TDecimalFault::None;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t persons = 0, steps = 0, lanes = 0, mixing = 300;
    if (argc < 3 || argc > 5 || !Read(argv[1], persons) || !Read(argv[2], steps) ||
        (argc >= 4 && !Read(argv[3], lanes)) || (argc == 5 && !Read(argv[4], mixing)) ||
        persons < MinPersons || persons > MaxPersons || steps > 1000000 || mixing > 1000000) {
        std::fprintf(stderr, "usage: step_count PERSONS STEPS [LANES [MIXING]]\n");
        return 2;
    }
    if (lanes != 0) {
        const auto version = std::ranges::find_if(
            fused::WalkVersions, [&](const auto& v) { return v.Lanes == lanes && v.Runs(); });
        if (version == fused::WalkVersions.end()) {
            std::fprintf(stderr, "step_count: no walk of %llu lanes runs here\n",
                         static_cast<unsigned long long>(lanes));
            return 2;
        }
        fused::PickWalkVersion(*version);
    }
    static TSimulation s;
    static fused::TCrowd crowd;
    TRunRandom random(2026, 0);
    StartConfiguration(s, TStartValues(static_cast<int>(persons), 0, 0, 59, 59), random);
    crowd.Load(s);
    Steps(crowd, random, static_cast<int>(mixing));
    std::printf("%u\n", MeasuredSteps(crowd, random, static_cast<int>(steps)));
    return 0;
}
