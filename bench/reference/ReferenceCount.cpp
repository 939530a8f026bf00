// The reference's steps for callgrind, as step_count plays zirpax's:
//
//   valgrind --tool=callgrind --toggle-collect='*MeasuredSteps*' step_reference_count PERSONS STEPS
//
// Built for AVX2 (x86-64-v3), which is what callgrind's processor has.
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
    const int persons = argc == 3 ? std::atoi(argv[1]) : 0;
    const int steps = argc == 3 ? std::atoi(argv[2]) : -1;
    if (persons < 2 || persons > reference::MaxPersons || steps < 0) {
        std::fprintf(stderr, "usage: step_reference_count PERSONS STEPS\n");
        return 2;
    }
    static reference::TCrowd crowd;
    reference::Start(crowd, persons, 2026);
    reference::TCounts counts;
    for (int step = 0; step < 300; ++step)
        reference::Step(crowd, 2026, static_cast<std::uint64_t>(step), counts);
    std::printf("%u\n", MeasuredSteps(crowd, 300, steps));
    return 0;
}
