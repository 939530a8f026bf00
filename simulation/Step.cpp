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

// Sixteen cells at a time in 16-bit lanes, as wide as the counts' halves: the tally, the sign's
// letter and the sums. All persons of the run together are at most MaxPersons, so no
// lane of the sums can overflow. Then letters and tallies widened to 32 bits and
// interleaved, letter then tally, four cells to a store. AVX-512 machines run it too:
// the step's time is elsewhere.
static_assert(MaxPersons <= INT16_MAX);
__attribute__((target("avx2"))) TOccupancy ClassifyEight(TScratch& scratch, TField& field,
                                                         bool bertaReached)
{
    const TLetters letters = LettersFor(bertaReached);
    const __m256i carrier = _mm256_set1_epi16(letters.Carrier);
    const __m256i negative = _mm256_set1_epi16(letters.Negative);
    const __m256i empty = _mm256_set1_epi16(letters.Empty);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    // The letters' bytes in the cells' order from the packed words' (below).
    const __m256i letterOrder = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    const auto* counts = reinterpret_cast<const __m256i*>(scratch.Counts.data());
    auto* out = reinterpret_cast<__m256i*>(static_cast<void*>(field.data()));
    __m256i onPositive = zero, onNegative = zero;
    auto* letterOut = reinterpret_cast<__m128i*>(scratch.States.data());
    for (std::size_t i = 0; i < Cells / 16; ++i, out += 4) {
        // Two registers of words packed into one of halves, within each 128-bit lane:
        // cells 0-3 and 8-11 in the low lane, 4-7 and 12-15 in the high.
        const __m256i w0 = _mm256_load_si256(counts + 2 * i);
        const __m256i w1 = _mm256_load_si256(counts + 2 * i + 1);
        const __m256i t = _mm256_packs_epi32(_mm256_srai_epi32(w0, 16), _mm256_srai_epi32(w1, 16));
        const __m256i on =
            _mm256_packus_epi32(_mm256_and_si256(w0, low), _mm256_and_si256(w1, low));
        const __m256i positive = _mm256_cmpgt_epi16(t, zero);
        const __m256i below = _mm256_cmpgt_epi16(zero, t);
        const __m256i state =
            _mm256_blendv_epi8(_mm256_blendv_epi8(empty, carrier, positive), negative, below);
        onPositive = _mm256_add_epi16(onPositive, _mm256_and_si256(on, positive));
        onNegative = _mm256_add_epi16(onNegative, _mm256_and_si256(on, below));
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(state, state), letterOrder);
        _mm_store_si128(letterOut + i, _mm256_castsi256_si128(bytes));

        // In-lane interleaving: cells 0 1 | 4 5, 2 3 | 6 7, 8 9 | 12 13 and 10 11 | 14 15,
        // put in order by the stores' halves.
        const __m256i sign = _mm256_srai_epi16(t, 15);
        const __m256i tLow = _mm256_unpacklo_epi16(t, sign), tHigh = _mm256_unpackhi_epi16(t, sign);
        const __m256i sLow = _mm256_unpacklo_epi16(state, zero);
        const __m256i sHigh = _mm256_unpackhi_epi16(state, zero);
        const __m256i c0 = _mm256_unpacklo_epi32(sLow, tLow),
                      c1 = _mm256_unpackhi_epi32(sLow, tLow);
        const __m256i c2 = _mm256_unpacklo_epi32(sHigh, tHigh);
        const __m256i c3 = _mm256_unpackhi_epi32(sHigh, tHigh);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(c0, c1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(c0, c1, 0x31));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(c2, c3, 0x20));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(c2, c3, 0x31));
    }
    // The sums' lanes, widened so that they add up without overflow: positive sums in
    // the even lanes, negative in the odd.
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i sums =
        _mm256_hadd_epi32(_mm256_madd_epi16(onPositive, one), _mm256_madd_epi16(onNegative, one));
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
