#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace zirpax {

// A well-mixing 64-bit hash (SplitMix64's finaliser); spreads neighbouring inputs
// such as successive clock readings or run numbers over the whole seed space.
constexpr std::uint64_t Mix64(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// PCG32 (O'Neill's XSH-RR output on a 64-bit LCG): small, fast and statistically
// sound, with Lemire's bounded draw, which has no modulo bias and almost never
// divides.
class TPcg32
{
public:
    TPcg32() { Seed(0); }
    explicit TPcg32(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed)
    {
        // The stream (increment) comes from the seed as well, so nearby seeds give
        // unrelated sequences.
        Increment = (Mix64(seed ^ 0xDA3E39CB94B95BDBu) << 1) | 1u;
        State = 0;
        Next();
        State += Mix64(seed);
        Next();
    }

    std::uint32_t Next()
    {
        const std::uint64_t old = State;
        State = old * 6364136223846793005u + Increment;
        const auto xorShifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
        const auto rotation = static_cast<std::uint32_t>(old >> 59);
        return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
    }

    // Uniform in 0..n-1; 0 for n = 0.
    std::uint32_t Random(std::uint32_t n)
    {
        std::uint64_t m = std::uint64_t{Next()} * n;
        auto low = static_cast<std::uint32_t>(m);
        if (low < n) {
            const std::uint32_t threshold = (0u - n) % n;
            while (low < threshold) {
                m = std::uint64_t{Next()} * n;
                low = static_cast<std::uint32_t>(m);
            }
        }
        return static_cast<std::uint32_t>(m >> 32);
    }

private:
    std::uint64_t State = 0;
    std::uint64_t Increment = 1;
};

// The window's generator: every re-seed takes the time of day. Two re-seeds within
// one tick of the clock would otherwise repeat a sequence, so a count of re-seeds is
// mixed in as well.
class TClockRandom : public TPcg32
{
public:
    // The time of day in nanoseconds. A test gives a clock of its own to make the
    // sequences repeatable; a re-seed reads it once.
    using TClock = std::function<std::uint64_t()>;
    static std::uint64_t SystemClock();

    explicit TClockRandom(TClock clock = SystemClock) : Clock(std::move(clock)) {}

    void Randomize();

private:
    TClock Clock;
    std::uint64_t Reseeds = 0;
};

} // namespace zirpax
