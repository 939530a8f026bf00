#include "Random.h"

#include <chrono>

namespace zirpax {

std::uint64_t TClockRandom::SystemClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void TClockRandom::Randomize()
{
    const std::uint64_t ticks = Clock();
    ++Reseeds;
    Seed(Mix64(ticks) ^ Mix64(Reseeds * 0xA24BAED4963EE407u));
}

} // namespace zirpax
