#include "Step.h"

#include <cstddef>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#define ZIRPAX_FIELD_VECTORS 1
#include <immintrin.h>
#endif
#include <type_traits>

namespace zirpax::fused {

// The loops below are plain enough for the compiler to vectorise; these copies for
// wider vectors are picked when the program starts, so the package still runs on any
// x86-64.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZIRPAX_VECTOR_CLONES __attribute__((target_clones("default", "avx2", "arch=x86-64-v4")))
#else
#define ZIRPAX_VECTOR_CLONES
#endif

// The cell-state rule as three letters picked by the tally's sign, so the compiler
// can decide many cells side by side; the persons on each side are summed as they go.
ZIRPAX_VECTOR_CLONES TOccupancy ClassifyByTally(TScratch& scratch, bool bertaReached)
{
    const char carrier = tally::CellState(+1, bertaReached, false);
    const char negative = tally::CellState(-1, bertaReached, false);
    const char empty = tally::CellState(0, bertaReached, false);
    const std::uint16_t* carriers = &scratch.Occupants[KindCarrier * Cells];
    const std::uint16_t* deniers = &scratch.Occupants[KindDenier * Cells];
    const std::uint16_t* others = &scratch.Occupants[KindOther * Cells];
    // Sums in 16 bits, as wide as the counts: all persons of the run together are at
    // most MaxPersons, so no lane of the vectorised sums can overflow.
    static_assert(MaxPersons <= UINT16_MAX);
    std::uint16_t onPositive = 0, onNegative = 0;
    for (std::size_t i = 0; i < Cells; ++i) {
        const auto t = static_cast<std::int16_t>(carriers[i] - deniers[i]);
        const auto on = static_cast<std::uint16_t>(carriers[i] + deniers[i] + others[i]);
        scratch.Tallies[i] = t;
        scratch.States[i] = t > 0 ? carrier : (t < 0 ? negative : empty);
        onPositive = static_cast<std::uint16_t>(onPositive + (t > 0 ? on : 0));
        onNegative = static_cast<std::uint16_t>(onNegative + (t < 0 ? on : 0));
    }
    return {onPositive, onNegative};
}

// In wide stores of our own: the C library's fill goes over to the string instructions
// at this size, which are no faster here and which callgrind counts byte by byte.
ZIRPAX_VECTOR_CLONES __attribute__((optimize("no-tree-loop-distribute-patterns"))) void
ClearCounts(TScratch& scratch)
{
    typedef std::uint16_t TWide __attribute__((vector_size(32)));
    static_assert(sizeof scratch.Occupants % sizeof(TWide) == 0);
    char* out = reinterpret_cast<char*>(scratch.Occupants.data());
#pragma GCC unroll 8
    for (std::size_t i = 0; i < sizeof scratch.Occupants; i += sizeof(TWide)) {
        const TWide zero{};
        std::memcpy(out + i, &zero, sizeof zero);
    }
}

// A cell is 8 bytes: the state letter, padding, then the tally. Written as one 64-bit
// word, several cells go out side by side; member by member, the padding between the
// fields would keep the compiler to one cell at a time.
constexpr int TallyShift = 8 * offsetof(TCell, Tally);
static_assert(sizeof(TCell) == sizeof(std::uint64_t) && offsetof(TCell, State) == 0 &&
              TallyShift == 32);
static_assert(std::is_trivially_copyable_v<TCell>);
static_assert(Cells % 16 == 0);

namespace {

// The plain way, one cell at a time.
void WriteFieldPlain(const TScratch& scratch, TField& field)
{
    std::size_t i = 0;
    for (auto& column : field)
        for (TCell& cell : column) {
            const std::uint64_t w =
                static_cast<std::uint8_t>(scratch.States[i]) |
                std::uint64_t{static_cast<std::uint32_t>(std::int32_t{scratch.Tallies[i]})}
                    << TallyShift;
            std::memcpy(static_cast<void*>(&cell), &w, sizeof w);
            ++i;
        }
}

#ifdef ZIRPAX_FIELD_VECTORS

// Eight cells at a time with AVX2, sixteen with AVX-512: letters and tallies widened
// to 32 bits and interleaved, letter then tally. Written with the processor's own
// instructions, as GCC widens bytes held in vector variables one lane at a time.
__attribute__((target("avx2"))) void WriteFieldEight(const TScratch& scratch, TField& field)
{
    auto* out = reinterpret_cast<__m256i*>(static_cast<void*>(field.data()));
    for (std::size_t i = 0; i < Cells; i += 8) {
        const __m256i l = _mm256_cvtepu8_epi32(_mm_loadl_epi64(
            reinterpret_cast<const __m128i*>(static_cast<const void*>(&scratch.States[i]))));
        const __m256i t = _mm256_cvtepi16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&scratch.Tallies[i])));
        const __m256i low = _mm256_unpacklo_epi32(l, t);
        const __m256i high = _mm256_unpackhi_epi32(l, t);
        _mm256_storeu_si256(out + i / 4, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(out + i / 4 + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
}

// GCC 12's own AVX-512 widening leaves a register it does not need undefined on
// purpose, and then warns of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("arch=x86-64-v4"))) void WriteFieldSixteen(const TScratch& scratch,
                                                                 TField& field)
{
    auto* out = reinterpret_cast<__m512i*>(static_cast<void*>(field.data()));
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    for (std::size_t i = 0; i < Cells; i += 16) {
        const __m512i l = _mm512_cvtepu8_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&scratch.States[i])));
        const __m512i t = _mm512_cvtepi16_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&scratch.Tallies[i])));
        const __m512i low = _mm512_unpacklo_epi32(l, t);
        const __m512i high = _mm512_unpackhi_epi32(l, t);
        _mm512_storeu_si512(out + i / 8, _mm512_permutex2var_epi64(low, first, high));
        _mm512_storeu_si512(out + i / 8 + 1, _mm512_permutex2var_epi64(low, second, high));
    }
}

#pragma GCC diagnostic pop

#endif // ZIRPAX_FIELD_VECTORS

// The states taken one person at a time, from the rest of a group on.
void TakeCellStatesFrom(std::size_t k, std::span<TPerson> ordinary, const TScratch& scratch)
{
    for (; k < ordinary.size(); ++k)
        ordinary[k].State = scratch.States[scratch.CellOf[k]];
}

void TakeCellStatesPlain(std::span<TPerson> ordinary, const TScratch& scratch)
{
    TakeCellStatesFrom(0, ordinary, scratch);
}

#ifdef ZIRPAX_FIELD_VECTORS

// A group's states with one gather of the cells' letters (4 bytes read at each, the
// first kept), put into the state words of the group's person entries by one permute
// and blend for each of the three registers the entries fill: no letter is taken out
// of a lane by itself. The padding after a person's state letter is written as zeros.
static_assert(sizeof(TPerson) == 12 && offsetof(TPerson, State) == 8);

__attribute__((target("avx2"))) void TakeCellStatesEight(std::span<TPerson> ordinary,
                                                         const TScratch& scratch)
{
    const auto* letters =
        reinterpret_cast<const int*>(static_cast<const void*>(scratch.States.data()));
    const __m256i low = _mm256_set1_epi32(0xFF);
    // State j of the group is word 3j + 2 of its entries.
    const __m256i into0 = _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 0, 0);
    const __m256i into1 = _mm256_setr_epi32(2, 0, 0, 3, 0, 0, 4, 0);
    const __m256i into2 = _mm256_setr_epi32(0, 5, 0, 0, 6, 0, 0, 7);
    char* group = reinterpret_cast<char*>(static_cast<void*>(ordinary.data()));
    std::size_t k = 0;
    for (; k + 8 <= ordinary.size(); k += 8, group += 8 * sizeof(TPerson)) {
        const __m256i cells = _mm256_cvtepu16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&scratch.CellOf[k])));
        const __m256i states = _mm256_and_si256(_mm256_i32gather_epi32(letters, cells, 1), low);
        auto* words = reinterpret_cast<__m256i*>(group);
        _mm256_storeu_si256(words, _mm256_blend_epi32(_mm256_loadu_si256(words),
                                                      _mm256_permutevar8x32_epi32(states, into0),
                                                      0b00100100));
        _mm256_storeu_si256(
            words + 1, _mm256_blend_epi32(_mm256_loadu_si256(words + 1),
                                          _mm256_permutevar8x32_epi32(states, into1), 0b01001001));
        _mm256_storeu_si256(
            words + 2, _mm256_blend_epi32(_mm256_loadu_si256(words + 2),
                                          _mm256_permutevar8x32_epi32(states, into2), 0b10010010));
    }
    TakeCellStatesFrom(k, ordinary, scratch);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("arch=x86-64-v4"))) void TakeCellStatesSixteen(std::span<TPerson> ordinary,
                                                                     const TScratch& scratch)
{
    const auto* letters = static_cast<const void*>(scratch.States.data());
    const __m512i low = _mm512_set1_epi32(0xFF);
    const __m512i into0 = _mm512_setr_epi32(0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0);
    const __m512i into1 = _mm512_setr_epi32(0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0, 9, 0, 0);
    const __m512i into2 = _mm512_setr_epi32(10, 0, 0, 11, 0, 0, 12, 0, 0, 13, 0, 0, 14, 0, 0, 15);
    char* group = reinterpret_cast<char*>(static_cast<void*>(ordinary.data()));
    std::size_t k = 0;
    for (; k + 16 <= ordinary.size(); k += 16, group += 16 * sizeof(TPerson)) {
        const __m512i cells = _mm512_cvtepu16_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&scratch.CellOf[k])));
        const __m512i states = _mm512_and_si512(_mm512_i32gather_epi32(cells, letters, 1), low);
        auto* words = reinterpret_cast<__m512i*>(group);
        _mm512_storeu_si512(words,
                            _mm512_mask_permutexvar_epi32(_mm512_loadu_si512(words),
                                                          0b0100100100100100, into0, states));
        _mm512_storeu_si512(words + 1,
                            _mm512_mask_permutexvar_epi32(_mm512_loadu_si512(words + 1),
                                                          0b0010010010010010, into1, states));
        _mm512_storeu_si512(words + 2,
                            _mm512_mask_permutexvar_epi32(_mm512_loadu_si512(words + 2),
                                                          0b1001001001001001, into2, states));
    }
    TakeCellStatesFrom(k, ordinary, scratch);
}
#pragma GCC diagnostic pop

#endif // ZIRPAX_FIELD_VECTORS

using TTakeCellStates = void(std::span<TPerson>, const TScratch&);

TTakeCellStates* PickTakeCellStates()
{
#ifdef ZIRPAX_FIELD_VECTORS
    if (__builtin_cpu_supports("x86-64-v4"))
        return TakeCellStatesSixteen;
    if (__builtin_cpu_supports("avx2"))
        return TakeCellStatesEight;
#endif
    return TakeCellStatesPlain;
}

using TWriteField = void(const TScratch&, TField&);

TWriteField* PickWriteField()
{
#ifdef ZIRPAX_FIELD_VECTORS
    if (__builtin_cpu_supports("x86-64-v4"))
        return WriteFieldSixteen;
    if (__builtin_cpu_supports("avx2"))
        return WriteFieldEight;
#endif
    return WriteFieldPlain;
}

} // namespace

void WriteField(const TScratch& scratch, TField& field)
{
    static TWriteField* const write = PickWriteField();
    write(scratch, field);
}

void TakeCellStates(std::span<TPerson> ordinary, const TScratch& scratch)
{
    static TTakeCellStates* const take = PickTakeCellStates();
    take(ordinary, scratch);
}

} // namespace zirpax::fused
