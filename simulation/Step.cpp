#include "Step.h"

#include <algorithm>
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

// In wide stores of our own: the C library's fill goes over to the string instructions
// at this size, which are no faster here and which callgrind counts byte by byte.
ZIRPAX_VECTOR_CLONES __attribute__((optimize("no-tree-loop-distribute-patterns"))) void
ClearCounts(TScratch& scratch)
{
    typedef std::uint16_t TWide __attribute__((vector_size(32)));
    static_assert(sizeof scratch.Counts % sizeof(TWide) == 0);
    char* out = reinterpret_cast<char*>(scratch.Counts.data());
#pragma GCC unroll 8
    for (std::size_t i = 0; i < sizeof scratch.Counts; i += sizeof(TWide)) {
        const TWide zero{};
        std::memcpy(out + i, &zero, sizeof zero);
    }
}

// A cell is 8 bytes: the state letter, padding, then the tally. Written as one 64-bit
// word, several cells go out side by side; member by member, the padding between the
// fields would keep the compiler to one cell at a time. The padding is written as
// zeros, so a cell's first four bytes read as a number are its letter.
constexpr int TallyShift = 8 * offsetof(TCell, Tally);
static_assert(sizeof(TCell) == sizeof(std::uint64_t) && offsetof(TCell, State) == 0 &&
              TallyShift == 32);
static_assert(std::is_trivially_copyable_v<TCell>);
static_assert(sizeof(TField) == Cells * sizeof(TCell));
static_assert(Cells % 16 == 0);

namespace {

// The cell-state rule as three letters picked by the tally's sign; the persons on
// each side are summed as they go.
struct TLetters
{
    char Carrier, Negative, Empty;
};

TLetters LettersFor(bool bertaReached)
{
    return {tally::CellState(+1, bertaReached, false), tally::CellState(-1, bertaReached, false),
            tally::CellState(0, bertaReached, false)};
}

// The plain way, one cell at a time.
TOccupancy ClassifyPlain(TScratch& scratch, TField& field, bool bertaReached)
{
    const TLetters letters = LettersFor(bertaReached);
    auto* out = reinterpret_cast<char*>(static_cast<void*>(field.data()));
    TOccupancy on;
    for (std::size_t i = 0; i < Cells; ++i) {
        const std::int32_t t = scratch.Tally(i);
        const std::uint32_t persons = scratch.Persons(i);
        const char state = t > 0 ? letters.Carrier : (t < 0 ? letters.Negative : letters.Empty);
        const std::uint64_t w = static_cast<std::uint8_t>(state) |
                                std::uint64_t{static_cast<std::uint32_t>(t)} << TallyShift;
        std::memcpy(out + i * sizeof(TCell), &w, sizeof w);
        scratch.States[i] = state;
        on.OnPositive += t > 0 ? persons : 0;
        on.OnNegative += t < 0 ? persons : 0;
    }
    return on;
}

// The letter written as a word with the padding after it, as zeros: a whole word is
// stored faster than a byte.
static_assert(sizeof(TPerson) - offsetof(TPerson, State) == sizeof(std::uint32_t));
void TakeCellStatesFrom(std::size_t k, std::span<TPerson> ordinary, const TScratch& scratch)
{
#pragma GCC unroll 8
    for (; k < ordinary.size(); ++k) {
        const std::uint32_t word = static_cast<unsigned char>(scratch.States[scratch.CellOf[k]]);
        std::memcpy(&ordinary[k].State, &word, sizeof word);
    }
}

void TakeCellStatesPlain(std::span<TPerson> ordinary, const TScratch& scratch)
{
    TakeCellStatesFrom(0, ordinary, scratch);
}

#ifdef ZIRPAX_FIELD_VECTORS

// Eight cells at a time, a count word to a lane: the tally is the word's high half
// shifted down with its sign, the letter picked by its sign, and letter and tally
// interleaved as the field's cells, four to a store. The sums add the words of the
// cells on each side: the persons are their low halves, which never carry, as all
// persons of the run together are fewer than 2^16. AVX-512 machines run it too: the
// step's time is elsewhere.
static_assert(MaxPersons < 0x10000);
struct TClassifyConstants
{
    __m256i Carrier, Negative, Empty, Zero;
    __m256i OnPositive, OnNegative; // the sums so far
};

// Eight cells' letters and tallies into the field, their letters given back.
__attribute__((target("avx2"))) inline __m256i ClassifyWords(__m256i w, __m256i* cells,
                                                             TClassifyConstants& c)
{
    const __m256i t = _mm256_srai_epi32(w, 16);
    const __m256i positive = _mm256_cmpgt_epi32(t, c.Zero);
    const __m256i below = _mm256_cmpgt_epi32(c.Zero, t);
    const __m256i state =
        _mm256_blendv_epi8(_mm256_blendv_epi8(c.Empty, c.Carrier, positive), c.Negative, below);
    c.OnPositive = _mm256_add_epi32(c.OnPositive, _mm256_and_si256(w, positive));
    c.OnNegative = _mm256_add_epi32(c.OnNegative, _mm256_and_si256(w, below));
    // In-lane interleaving: cells 0 1 | 4 5 and 2 3 | 6 7, put in order by the stores'
    // halves.
    const __m256i c0 = _mm256_unpacklo_epi32(state, t), c1 = _mm256_unpackhi_epi32(state, t);
    _mm256_storeu_si256(cells, _mm256_permute2x128_si256(c0, c1, 0x20));
    _mm256_storeu_si256(cells + 1, _mm256_permute2x128_si256(c0, c1, 0x31));
    return state;
}

__attribute__((target("avx2"))) TOccupancy ClassifyEight(TScratch& scratch, TField& field,
                                                         bool bertaReached)
{
    const TLetters letters = LettersFor(bertaReached);
    const __m256i carrier = _mm256_set1_epi32(letters.Carrier);
    const __m256i negative = _mm256_set1_epi32(letters.Negative);
    const __m256i empty = _mm256_set1_epi32(letters.Empty);
    const __m256i zero = _mm256_setzero_si256();
    // The letters' bytes in the cells' order from two packs within 128-bit lanes.
    const __m256i letterOrder = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    const auto* counts = reinterpret_cast<const __m256i*>(scratch.Counts.data());
    auto* out = reinterpret_cast<__m256i*>(static_cast<void*>(field.data()));
    auto* letterOut = reinterpret_cast<__m128i*>(scratch.States.data());
    TClassifyConstants c{carrier, negative, empty, zero, zero, zero};
    for (std::size_t i = 0; i < Cells / 16; ++i, out += 4) {
        const __m256i s0 = ClassifyWords(_mm256_load_si256(counts + 2 * i), out, c);
        const __m256i s1 = ClassifyWords(_mm256_load_si256(counts + 2 * i + 1), out + 2, c);
        // Words to bytes within 128-bit lanes: cells 0-3, 8-11 in the low, 4-7, 12-15
        // in the high.
        const __m256i halves = _mm256_packus_epi32(s0, s1);
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(halves, halves), letterOrder);
        _mm_store_si128(letterOut + i, _mm256_castsi256_si128(bytes));
    }
    // The persons on each side: the sums' low halves.
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i sums =
        _mm256_hadd_epi32(_mm256_and_si256(c.OnPositive, low), _mm256_and_si256(c.OnNegative, low));
    std::uint32_t lanes[8];
    std::memcpy(lanes, &sums, sizeof lanes);
    // hadd: lanes 0 1 and 4 5 from the first, 2 3 and 6 7 from the second.
    return {lanes[0] + lanes[1] + lanes[4] + lanes[5], lanes[2] + lanes[3] + lanes[6] + lanes[7]};
}

// With AVX-512 a group's states come from one gather of four bytes a cell from the
// letters, its letter kept and the rest zero, put into the state words of the group's
// person entries by one permute and a blend for each of the three registers the entries
// fill. Elsewhere each person's letter is one load and one store, which on AVX2
// processors is faster than a gather of eight.
static_assert(sizeof(TPerson) == 12 && offsetof(TPerson, State) == 8);

// The state words of register q of a group of L persons, and whose they are.
template <std::size_t L> constexpr bool IsState(std::size_t q, std::size_t i)
{
    return (q * L + i) % 3 == 2;
}
template <std::size_t L> constexpr int StateOwner(std::size_t i)
{
    for (std::size_t q = 0; q < 3; ++q)
        if (IsState<L>(q, i))
            return static_cast<int>((q * L + i) / 3);
    return 0;
}
template <std::size_t L> constexpr int StateMask(std::size_t q)
{
    int mask = 0;
    for (std::size_t i = 0; i < L; ++i)
        mask |= IsState<L>(q, i) ? 1 << i : 0;
    return mask;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("arch=x86-64-v4"))) void TakeCellStatesSixteen(std::span<TPerson> ordinary,
                                                                     const TScratch& scratch)
{
    const auto* letters = static_cast<const void*>(scratch.States.data());
    const __m512i letter = _mm512_set1_epi32(0xFF);
    const __m512i owners = _mm512_setr_epi32(
        StateOwner<16>(0), StateOwner<16>(1), StateOwner<16>(2), StateOwner<16>(3),
        StateOwner<16>(4), StateOwner<16>(5), StateOwner<16>(6), StateOwner<16>(7),
        StateOwner<16>(8), StateOwner<16>(9), StateOwner<16>(10), StateOwner<16>(11),
        StateOwner<16>(12), StateOwner<16>(13), StateOwner<16>(14), StateOwner<16>(15));
    char* group = reinterpret_cast<char*>(static_cast<void*>(ordinary.data()));
    std::size_t k = 0;
    for (; k + 16 <= ordinary.size(); k += 16, group += 16 * sizeof(TPerson)) {
        const __m512i cells = _mm512_load_si512(&scratch.CellOf[k]);
        const __m512i states = _mm512_permutexvar_epi32(
            owners, _mm512_and_si512(_mm512_i32gather_epi32(cells, letters, 1), letter));
        auto* words = reinterpret_cast<__m512i*>(group);
        _mm512_storeu_si512(
            words, _mm512_mask_blend_epi32(StateMask<16>(0), _mm512_loadu_si512(words), states));
        _mm512_storeu_si512(
            words + 1,
            _mm512_mask_blend_epi32(StateMask<16>(1), _mm512_loadu_si512(words + 1), states));
        _mm512_storeu_si512(
            words + 2,
            _mm512_mask_blend_epi32(StateMask<16>(2), _mm512_loadu_si512(words + 2), states));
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
#endif
    return TakeCellStatesPlain;
}

using TClassify = TOccupancy(TScratch&, TField&, bool);

TClassify* PickClassify()
{
#ifdef ZIRPAX_FIELD_VECTORS
    if (__builtin_cpu_supports("avx2"))
        return ClassifyEight;
#endif
    return ClassifyPlain;
}

} // namespace

TOccupancy ClassifyIntoField(TScratch& scratch, TField& field, bool bertaReached)
{
    static TClassify* const classify = PickClassify();
    std::fill(scratch.States.begin() + Cells, scratch.States.end(),
              '\0'); // what a gather reads past the end
    return classify(scratch, field, bertaReached);
}

void TakeCellStates(std::span<TPerson> ordinary, const TScratch& scratch)
{
    static TTakeCellStates* const take = PickTakeCellStates();
    take(ordinary, scratch);
}

} // namespace zirpax::fused
