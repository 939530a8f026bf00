#include "Random.h"

#include <chrono>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZIRPAX_REFILL_VERSIONS 1
#include <immintrin.h>
#endif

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

namespace {

#ifdef ZIRPAX_REFILL_VERSIONS

// The refill with AVX2, written with its own instructions: GCC's vector code for it
// spends most of its instructions narrowing the 64-bit states. Here the 64-bit
// multiplies, which AVX2 lacks, are three 32-bit ones each, and the output works on the
// states' two halves in 32-bit lanes: ((state >> 18) ^ state) >> 27 is bits 27..58 of
// state xor its bits 45..63, and the rotation is the top five bits.
// a * m mod 2^64 in each 64-bit lane from three 32-bit multiplies, each of which reads
// the low halves of its operands' lanes; aHigh is a >> 32, the same for every row.
__attribute__((target("avx2"))) inline __m256i Multiply(__m256i a, __m256i aHigh, std::size_t row)
{
    // Both halves of the row's multiplier as 64-bit words, so that each is one broadcast.
    static constexpr auto Halves = [] {
        std::array<std::uint64_t, 2 * std::size(RowJumps)> halves{};
        for (std::size_t i = 0; i < std::size(RowJumps); ++i) {
            halves[2 * i] = RowJumps[i].Multiply & 0xFFFFFFFFu;
            halves[2 * i + 1] = RowJumps[i].Multiply >> 32;
        }
        return halves;
    }();
    const __m256i low = _mm256_set1_epi64x(static_cast<std::int64_t>(Halves[2 * row]));
    const __m256i high = _mm256_set1_epi64x(static_cast<std::int64_t>(Halves[2 * row + 1]));
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(aHigh, low), _mm256_mul_epu32(a, high));
    return _mm256_add_epi64(_mm256_mul_epu32(a, low), _mm256_slli_epi64(cross, 32));
}

__attribute__((target("avx2"))) void
RefillEight(std::uint64_t* laneStates, const std::uint64_t* rowIncrement, std::uint32_t* block)
{
    static_assert(TPcg32::Lanes == 8);
    auto* lanes = reinterpret_cast<__m256i*>(laneStates);
    // Lanes 0 1 4 5 in one register and 2 3 6 7 in the other: a shuffle of the two
    // then gives the states' halves in the lanes' order.
    const __m256i a = _mm256_loadu_si256(lanes), b = _mm256_loadu_si256(lanes + 1);
    const __m256i first = _mm256_permute2x128_si256(a, b, 0x20);
    const __m256i second = _mm256_permute2x128_si256(a, b, 0x31);
    const __m256i firstHigh = _mm256_srli_epi64(first, 32);
    const __m256i secondHigh = _mm256_srli_epi64(second, 32);
    const __m256i bits = _mm256_set1_epi32(32);
    // Unrolled, each row's constants are read straight from the tables.
#pragma GCC unroll 16
    for (std::size_t i = 0; i < TPcg32::BlockSize / TPcg32::Lanes; ++i) {
        const __m256i increment = _mm256_set1_epi64x(static_cast<std::int64_t>(rowIncrement[i]));
        const __m256 s =
            _mm256_castsi256_ps(_mm256_add_epi64(Multiply(first, firstHigh, i), increment));
        const __m256 t =
            _mm256_castsi256_ps(_mm256_add_epi64(Multiply(second, secondHigh, i), increment));
        const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(s, t, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256i high = _mm256_castps_si256(_mm256_shuffle_ps(s, t, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256i xorShifted = _mm256_xor_si256(
            _mm256_or_si256(_mm256_srli_epi32(low, 27), _mm256_slli_epi32(high, 5)),
            _mm256_srli_epi32(high, 13));
        // A shift by 32 gives 0, so a rotation by 0 needs no mask.
        const __m256i rotation = _mm256_srli_epi32(high, 27);
        const __m256i number =
            _mm256_or_si256(_mm256_srlv_epi32(xorShifted, rotation),
                            _mm256_sllv_epi32(xorShifted, _mm256_sub_epi32(bits, rotation)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + i * TPcg32::Lanes), number);
    }
    const std::size_t rows = TPcg32::BlockSize / TPcg32::Lanes;
    const __m256i increment = _mm256_set1_epi64x(static_cast<std::int64_t>(rowIncrement[rows]));
    const __m256i nextFirst = _mm256_add_epi64(Multiply(first, firstHigh, rows), increment);
    const __m256i nextSecond = _mm256_add_epi64(Multiply(second, secondHigh, rows), increment);
    _mm256_storeu_si256(lanes, _mm256_permute2x128_si256(nextFirst, nextSecond, 0x20));
    _mm256_storeu_si256(lanes + 1, _mm256_permute2x128_si256(nextFirst, nextSecond, 0x31));
}

#endif // ZIRPAX_REFILL_VERSIONS

} // namespace

// Several copies for the vector widths an x86-64 may have, picked when the program
// starts: the package runs on any x86-64 and still uses wide vectors where they exist.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("default", "arch=x86-64-v4")))
#endif
void TPcg32::RefillVectors()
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

void TPcg32::Refill()
{
#ifdef ZIRPAX_REFILL_VERSIONS
    // Processors with AVX2 but no AVX-512; AVX-512 has the 64-bit multiplies itself.
    static const bool eight =
        __builtin_cpu_supports("avx2") && !__builtin_cpu_supports("x86-64-v4");
    if (eight) {
        RefillEight(LaneStates.data(), RowIncrement.data(), Block.data());
        Used = 0;
        return;
    }
#endif
    RefillVectors();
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
