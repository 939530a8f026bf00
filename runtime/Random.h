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

// What a generator that makes its numbers in blocks gives its callers: one number at a
// time, Lemire's bounded draw, and the block's remaining numbers for a caller that takes
// several at once. `TFill` refills `Block` from its own state and sets `Used` to 0.
template <class TFill, std::size_t Size> class TBlockDraws
{
public:
    static constexpr std::size_t BlockSize = Size;

    std::uint32_t Next()
    {
        if (Used == BlockSize) [[unlikely]]
            Fill();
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
            Fill();
        return std::span<const std::uint32_t>(Block).subspan(Used);
    }
    void Take(std::size_t k)
    {
        assert(k <= BlockSize - Used);
        Used += k;
    }

protected:
    // Lemire's test: only a low part below 2^32 mod n can be biased, and then the number
    // is drawn again. For the walk's bounds that happens once in 2^32 draws.
    [[gnu::noinline]] std::uint32_t Retry(std::uint64_t m, std::uint32_t n)
    {
        const std::uint32_t threshold = (0u - n) % n;
        while (static_cast<std::uint32_t>(m) < threshold)
            m = std::uint64_t{Next()} * n;
        return static_cast<std::uint32_t>(m >> 32);
    }

    void Fill() { static_cast<TFill*>(this)->Refill(); }

    alignas(64) std::array<std::uint32_t, BlockSize> Block{};
    std::size_t Used = BlockSize;
};

// PCG32 (O'Neill's XSH-RR output on a 64-bit LCG): small, fast and statistically
// sound. The sensitivity indices' designs and bootstrap draw from it.
//
// The numbers come out of a block that is refilled in one go; the sequence is exactly
// the one of the plain one-number-at-a-time PCG32. Why: one LCG step depends on the
// one before, so drawing one number at a time waits a full multiply per number. The
// refill instead keeps `Lanes` consecutive states side by side in a vector register
// and jumps from them straight to every row of the block (an LCG can jump ahead: k
// steps are again one multiply and one add), so no number waits for another.
class TPcg32 : public TBlockDraws<TPcg32, 64>
{
public:
    static constexpr std::size_t Lanes = 8; // BlockSize is a multiple of it

    TPcg32() { Seed(0); }
    explicit TPcg32(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed);

    static constexpr std::uint64_t Multiplier = 6364136223846793005u;

private:
    friend TBlockDraws;
    void Refill();

    // Lane j holds the LCG state of the j-th number of the next block; row i of the
    // block (its numbers i * Lanes ...) is i * Lanes steps ahead. RowIncrement[i] is the
    // seed's part of that jump; the last one jumps to the next block.
    static constexpr std::size_t Rows = BlockSize / Lanes;
    std::array<std::uint64_t, Lanes> LaneStates{};
    std::array<std::uint64_t, Rows + 1> RowIncrement{};
    std::uint64_t Increment = 1;
};

// The generator the runs draw from, in the window and in the batch tool: xoshiro128++
// (Blackman and Vigna) in 16 independent lanes, number i of the sequence coming from
// lane i % 16. Why not PCG32: the walk takes one number per person, and PCG32's 64-bit
// multiplies are several instructions each in AVX2, a sixth of a step; xoshiro128++ is
// additions, shifts and exclusive ors on 32-bit words, so a vector register works 8
// lanes (AVX2) or all 16 (AVX-512) in a handful of instructions. The lanes are fixed at
// 16 whatever the processor, so the sequence of a seed is the same on every machine.
class TLaneRandom : public TBlockDraws<TLaneRandom, 64>
{
public:
    static constexpr std::size_t Lanes = 16; // BlockSize is a multiple of it

    TLaneRandom() { Seed(0); }
    explicit TLaneRandom(std::uint64_t seed) { Seed(seed); }

    // Lane j starts from SplitMix64's numbers 2j + 1 and 2j + 2 from `seed`, low half
    // first: never all zero, and neighbouring seeds give unrelated lanes.
    void Seed(std::uint64_t seed);

    // Lane j's four words, as the plain one-lane generator would hold them.
    std::array<std::uint32_t, 4> LaneState(std::size_t j) const;

private:
    friend TBlockDraws;
    void Refill();

    // Word w of lane j at w * Lanes + j: each word of all lanes is one vector.
    alignas(64) std::array<std::uint32_t, 4 * Lanes> State{};
};

// The window's generator: every re-seed takes the time of day. Two re-seeds within
// one tick of the clock would otherwise repeat a sequence, so a count of re-seeds is
// mixed in as well.
class TClockRandom : public TLaneRandom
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
