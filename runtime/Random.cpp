#include "Random.h"

#include <chrono>

namespace zirpax {

void TClockRandom::Randomize()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    ++Reseeds;
    Seed(Mix64(ticks) ^ Mix64(Reseeds * 0xA24BAED4963EE407u));
}

} // namespace zirpax
