// The reference's steps for callgrind, as step_count plays zirpax's:
//
//   valgrind --tool=callgrind --toggle-collect='*MeasuredSteps*'
//       step_reference_count PERSONS STEPS [MIXING]
//
// step_reference_count is built for AVX2 (x86-64-v3), which is what callgrind's
// processor has; step_reference_count_native for this machine, to be counted by
// count_instructions. MIXING (300) steps are played first.
#include "Reference.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[gnu::noinline]] std::uint32_t MeasuredSteps(reference::TCrowd& crowd, std::uint64_t first,
                                              int steps)
{
    std::uint32_t carriers = 0;
    reference::TCounts counts;
    for (int step = 0; step < steps; ++step) {
        reference::Step(crowd, 2026, first + static_cast<std::uint64_t>(step), counts);
        carriers += counts.Carriers;
    }
    return carriers;
}

} // namespace

int main(int argc, char** argv)
{
    const bool shape = argc == 3 || argc == 4;
    const int persons = shape ? std::atoi(argv[1]) : 0;
    const int steps = shape ? std::atoi(argv[2]) : -1;
    const int mixing = argc == 4 ? std::atoi(argv[3]) : 300;
    if (persons < 2 || persons > reference::MaxPersons || steps < 0 || mixing < 0) {
        std::fprintf(stderr, "usage: step_reference_count PERSONS STEPS [MIXING]\n");
        return 2;
    }
    static reference::TCrowd crowd;
    reference::Start(crowd, persons, 2026);
    reference::TCounts counts;
    for (int step = 0; step < mixing; ++step)
        reference::Step(crowd, 2026, static_cast<std::uint64_t>(step), counts);
    std::printf("%u\n", MeasuredSteps(crowd, static_cast<std::uint64_t>(mixing), steps));
    return 0;
}
