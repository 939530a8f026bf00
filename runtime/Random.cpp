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
