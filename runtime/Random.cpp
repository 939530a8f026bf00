#include "Random.h"

#include <chrono>

namespace zirpax {

namespace {

// PCG32's output: a xorshift of the high bits, rotated by the top five.
inline std::uint32_t Output(std::uint64_t state)
{
    const auto xorShifted = static_cast<std::uint32_t>(((state >> 18) ^ state) >> 27);
    const auto rotation = static_cast<std::uint32_t>(state >> 59);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

} // namespace

void TPcg32::Seed(std::uint64_t seed)
{
    // The stream (increment) comes from the seed as well, so nearby seeds give
    // unrelated sequences.
    Increment = (Mix64(seed ^ 0xDA3E39CB94B95BDBu) << 1) | 1u;
    std::uint64_t state = Increment; // one step from 0
    state += Mix64(seed);
    state = state * Multiplier + Increment;

    // Lanes consecutive states, and the jump of Lanes steps: state * A + C with
    // A = Multiplier^Lanes and C = Increment * (1 + Multiplier + ... + Multiplier^(Lanes-1)).
    std::uint64_t power = 1;
    std::uint64_t sum = 0;
    for (std::size_t j = 0; j < Lanes; ++j) {
        LaneStates[j] = state;
        state = state * Multiplier + Increment;
        sum += power;
        power *= Multiplier;
    }
    LaneJump = power;
    LaneIncrement = Increment * sum;
    Used = BlockSize;
}

// Several copies for the vector widths an x86-64 may have, picked when the program
// starts: the package runs on any x86-64 and still uses wide vectors where they exist.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("default", "avx2", "arch=x86-64-v4")))
#endif
void TPcg32::Refill()
{
    std::array<std::uint64_t, Lanes> states = LaneStates;
    for (std::size_t i = 0; i < BlockSize; i += Lanes)
        for (std::size_t j = 0; j < Lanes; ++j) {
            Block[i + j] = Output(states[j]);
            states[j] = states[j] * LaneJump + LaneIncrement;
        }
    LaneStates = states;
    Used = 0;
}

// Lemire's test: only a low part below 2^32 mod n can be biased, and then the number
// is drawn again. For the walk's bounds that happens once in 2^32 draws.
std::uint32_t TPcg32::Retry(std::uint64_t m, std::uint32_t n)
{
    const std::uint32_t threshold = (0u - n) % n;
    while (static_cast<std::uint32_t>(m) < threshold)
        m = std::uint64_t{Next()} * n;
    return static_cast<std::uint32_t>(m >> 32);
}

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
