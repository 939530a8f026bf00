#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <span>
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
//
// The numbers come out of a block that is refilled in one go; the sequence is exactly
// the one of the plain one-number-at-a-time PCG32. Why: one LCG step depends on the
// one before, so drawing one number at a time waits a full multiply per number. The
// refill instead keeps `Lanes` consecutive states side by side in a vector register
// and jumps from them straight to every row of the block (an LCG can jump ahead: k
// steps are again one multiply and one add), so no number waits for another.
class TPcg32
{
public:
    static constexpr std::size_t Lanes = 8;
    static constexpr std::size_t BlockSize = 256; // a multiple of Lanes

    TPcg32() { Seed(0); }
    explicit TPcg32(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed);

    std::uint32_t Next()
    {
        if (Used == BlockSize) [[unlikely]]
            Refill();
        return Block[Used++];
    }

    // Uniform in 0..n-1; 0 for n = 0. The rare second try lives out of line, which
    // keeps this small enough to be inlined into the walk.
    std::uint32_t Random(std::uint32_t n)
    {
        const std::uint64_t m = std::uint64_t{Next()} * n;
        if (static_cast<std::uint32_t>(m) < n) [[unlikely]]
            return Retry(m, n);
        return static_cast<std::uint32_t>(m >> 32);
    }

    // The numbers of the block not yet taken, refilled first when none is left, for a
    // caller that takes several at once; Take(k) takes the first k of them.
    std::span<const std::uint32_t> Ahead()
    {
        if (Used == BlockSize)
            Refill();
        return std::span<const std::uint32_t>(Block).subspan(Used);
    }
    void Take(std::size_t k)
    {
        assert(k <= BlockSize - Used);
        Used += k;
    }

    static constexpr std::uint64_t Multiplier = 6364136223846793005u;

private:
    void Refill();
    void RefillVectors();
    std::uint32_t Retry(std::uint64_t m, std::uint32_t n);

    // Lane j holds the LCG state of the j-th number of the next block; row i of the
    // block (its numbers i * Lanes ...) is i * Lanes steps ahead. RowIncrement[i] is the
    // seed's part of that jump; the last one jumps to the next block.
    static constexpr std::size_t Rows = BlockSize / Lanes;
    std::array<std::uint64_t, Lanes> LaneStates{};
    std::array<std::uint64_t, Rows + 1> RowIncrement{};
    std::uint64_t Increment = 1;
    std::array<std::uint32_t, BlockSize> Block{};
    std::size_t Used = BlockSize;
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

// The largest seed a program picks itself: 2^53 - 1. Every whole number up to it is a
// float64 exactly, so R, spreadsheets and JavaScript, which read numbers as float64,
// keep a picked seed as written and the run can be repeated from their copy.
inline constexpr std::uint64_t MaxClockSeed = (std::uint64_t{1} << 53) - 1;

// A seed from the time of day, 0..MaxClockSeed, for a program given none: the batch
// tool's experiment. A seed the user gives keeps the full range 0..2^64-1.
std::uint64_t SeedFromClock(const TClockRandom::TClock& clock = TClockRandom::SystemClock);

} // namespace zirpax
