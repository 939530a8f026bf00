#include "Random.h"

#include <chrono>
#include <cstring>

namespace zirpax {

namespace {

// PCG32's output: a xorshift of the high bits, rotated by the top five.
inline std::uint32_t Output(std::uint64_t state)
{
    const auto xorShifted = static_cast<std::uint32_t>(((state >> 18) ^ state) >> 27);
    const auto rotation = static_cast<std::uint32_t>(state >> 59);
    return (xorShifted >> rotation) | (xorShifted << (-rotation & 31u));
}

// The jump of k = i * Lanes steps for every row i of a block and, last, to the next
// block: state * Multiplier^k + Increment * Sum, Sum = 1 + Multiplier + ... +
// Multiplier^(k-1). Only the increment comes from the seed.
struct TJump
{
    std::uint64_t Multiply;
    std::uint64_t Sum;
};
constexpr auto RowJumps = [] {
    std::array<TJump, TPcg32::BlockSize / TPcg32::Lanes + 1> jumps{};
    std::uint64_t power = 1;
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k <= TPcg32::BlockSize; ++k) {
        if (k % TPcg32::Lanes == 0)
            jumps[k / TPcg32::Lanes] = {power, sum};
        sum += power;
        power *= TPcg32::Multiplier;
    }
    return jumps;
}();

} // namespace

void TPcg32::Seed(std::uint64_t seed)
{
    // The stream (increment) comes from the seed as well, so nearby seeds give
    // unrelated sequences.
    Increment = (Mix64(seed ^ 0xDA3E39CB94B95BDBu) << 1) | 1u;
    std::uint64_t state = Increment; // one step from 0
    state += Mix64(seed);
    state = state * Multiplier + Increment;

    for (std::size_t j = 0; j < Lanes; ++j) {
        LaneStates[j] = state;
        state = state * Multiplier + Increment;
    }
    for (std::size_t i = 0; i <= Rows; ++i)
        RowIncrement[i] = Increment * RowJumps[i].Sum;
    Used = BlockSize;
}

// Several copies for the vector widths an x86-64 may have, picked when the program
// starts: the package runs on any x86-64 and still uses wide vectors where they exist.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("default", "avx2", "arch=x86-64-v4")))
#endif
void TPcg32::Refill()
{
    using TStates = std::uint64_t __attribute__((vector_size(8 * Lanes)));
    using TNumbers = std::uint32_t __attribute__((vector_size(4 * Lanes)));
    TStates lanes;
    std::memcpy(&lanes, LaneStates.data(), sizeof lanes);
    for (std::size_t i = 0; i < Rows; ++i) {
        const TStates state = lanes * RowJumps[i].Multiply + RowIncrement[i];
        // PCG32's output, as Output() gives it, for all lanes at once.
        const auto xorShifted = __builtin_convertvector(((state >> 18) ^ state) >> 27, TNumbers);
        const auto rotation = __builtin_convertvector(state >> 59, TNumbers);
        const TNumbers number = (xorShifted >> rotation) | (xorShifted << (-rotation & 31u));
        std::memcpy(&Block[i * Lanes], &number, sizeof number);
    }
    lanes = lanes * RowJumps[Rows].Multiply + RowIncrement[Rows];
    std::memcpy(LaneStates.data(), &lanes, sizeof lanes);
    Used = 0;
}

void TLaneRandom::Seed(std::uint64_t seed)
{
    for (std::size_t j = 0; j < Lanes; ++j) {
        // Mix64(x) is SplitMix64's output for the state x + its increment.
        const std::uint64_t a = Mix64(seed + (2 * j) * 0x9E3779B97F4A7C15u);
        const std::uint64_t b = Mix64(seed + (2 * j + 1) * 0x9E3779B97F4A7C15u);
        State[0 * Lanes + j] = static_cast<std::uint32_t>(a);
        State[1 * Lanes + j] = static_cast<std::uint32_t>(a >> 32);
        State[2 * Lanes + j] = static_cast<std::uint32_t>(b);
        State[3 * Lanes + j] = static_cast<std::uint32_t>(b >> 32);
    }
    Used = BlockSize;
}

std::array<std::uint32_t, 4> TLaneRandom::LaneState(std::size_t j) const
{
    assert(j < Lanes);
    return {State[j], State[Lanes + j], State[2 * Lanes + j], State[3 * Lanes + j]};
}

// 16 lanes are one AVX-512 register, two of AVX2 and four of SSE2; the copies are picked
// when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("default", "avx2", "arch=x86-64-v4")))
#endif
void TLaneRandom::Refill()
{
    using TWords = std::uint32_t __attribute__((vector_size(4 * Lanes)));
    TWords s0, s1, s2, s3;
    std::memcpy(&s0, &State[0 * Lanes], sizeof s0);
    std::memcpy(&s1, &State[1 * Lanes], sizeof s1);
    std::memcpy(&s2, &State[2 * Lanes], sizeof s2);
    std::memcpy(&s3, &State[3 * Lanes], sizeof s3);
    for (std::size_t row = 0; row < BlockSize / Lanes; ++row) {
        const TWords sum = s0 + s3;
        const TWords number = ((sum << 7) | (sum >> 25)) + s0;
        std::memcpy(&Block[row * Lanes], &number, sizeof number);
        const TWords t = s1 << 9;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = (s3 << 11) | (s3 >> 21);
    }
    std::memcpy(&State[0 * Lanes], &s0, sizeof s0);
    std::memcpy(&State[1 * Lanes], &s1, sizeof s1);
    std::memcpy(&State[2 * Lanes], &s2, sizeof s2);
    std::memcpy(&State[3 * Lanes], &s3, sizeof s3);
    Used = 0;
}

std::uint64_t TClockRandom::SystemClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

std::uint64_t SeedFromClock(const TClockRandom::TClock& clock)
{
    // The top 53 bits of the mix: neighbouring clock readings still give unrelated seeds.
    return Mix64(clock()) >> (64 - 53);
}

void TClockRandom::Randomize()
{
    const std::uint64_t ticks = Clock();
    ++Reseeds;
    Seed(Mix64(ticks) ^ Mix64(Reseeds * 0xA24BAED4963EE407u));
}

} // namespace zirpax
