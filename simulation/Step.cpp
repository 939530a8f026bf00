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
ClearCounts(TCrowd& crowd)
{
    typedef std::uint16_t TWide __attribute__((vector_size(32)));
    static_assert(sizeof crowd.Counts % sizeof(TWide) == 0);
    char* out = reinterpret_cast<char*>(crowd.Counts.data());
#pragma GCC unroll 8
    for (std::size_t i = 0; i < sizeof crowd.Counts; i += sizeof(TWide)) {
        const TWide zero{};
        std::memcpy(out + i, &zero, sizeof zero);
    }
}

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
TOccupancy ClassifyPlain(TCrowd& crowd, bool bertaReached)
{
    const TLetters letters = LettersFor(bertaReached);
    TOccupancy on;
    for (std::size_t i = 0; i < Cells; ++i) {
        const std::int32_t t = crowd.Tally(i);
        const std::uint32_t persons = crowd.Persons(i);
        crowd.States[i] = t > 0 ? letters.Carrier : (t < 0 ? letters.Negative : letters.Empty);
        on.OnPositive += t > 0 ? persons : 0;
        on.OnNegative += t < 0 ? persons : 0;
    }
    return on;
}

#ifdef ZIRPAX_FIELD_VECTORS

// Eight cells at a time, a count word to a lane: the tally is the word's high half
// shifted down with its sign, and the letter picked by its sign. The sums add the words of the
// cells on each side: the persons are their low halves, which never carry, as all
// persons of the run together are fewer than 2^16. AVX-512 machines run it too: the
// step's time is elsewhere.
static_assert(MaxPersons < 0x10000);
struct TClassifyConstants
{
    __m256i Carrier, Negative, Empty, Zero;
    __m256i OnPositive, OnNegative; // the sums so far
};

// Eight cells' letters.
__attribute__((target("avx2"))) inline __m256i ClassifyWords(__m256i w, TClassifyConstants& c)
{
    const __m256i t = _mm256_srai_epi32(w, 16);
    const __m256i positive = _mm256_cmpgt_epi32(t, c.Zero);
    const __m256i below = _mm256_cmpgt_epi32(c.Zero, t);
    const __m256i state =
        _mm256_blendv_epi8(_mm256_blendv_epi8(c.Empty, c.Carrier, positive), c.Negative, below);
    c.OnPositive = _mm256_add_epi32(c.OnPositive, _mm256_and_si256(w, positive));
    c.OnNegative = _mm256_add_epi32(c.OnNegative, _mm256_and_si256(w, below));
    return state;
}

__attribute__((target("avx2"))) TOccupancy ClassifyEight(TCrowd& crowd, bool bertaReached)
{
    const TLetters letters = LettersFor(bertaReached);
    const __m256i carrier = _mm256_set1_epi32(letters.Carrier);
    const __m256i negative = _mm256_set1_epi32(letters.Negative);
    const __m256i empty = _mm256_set1_epi32(letters.Empty);
    const __m256i zero = _mm256_setzero_si256();
    // The letters' bytes in the cells' order from two packs within 128-bit lanes.
    const __m256i letterOrder = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    const auto* counts = reinterpret_cast<const __m256i*>(crowd.Counts.data());
    auto* letterOut = reinterpret_cast<__m128i*>(crowd.States.data());
    TClassifyConstants c{carrier, negative, empty, zero, zero, zero};
    for (std::size_t i = 0; i < Cells / 16; ++i) {
        const __m256i s0 = ClassifyWords(_mm256_load_si256(counts + 2 * i), c);
        const __m256i s1 = ClassifyWords(_mm256_load_si256(counts + 2 * i + 1), c);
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

#endif // ZIRPAX_FIELD_VECTORS

using TClassify = TOccupancy(TCrowd&, bool);

TClassify* PickClassify()
{
#ifdef ZIRPAX_FIELD_VECTORS
    if (__builtin_cpu_supports("avx2"))
        return ClassifyEight;
#endif
    return ClassifyPlain;
}

} // namespace

TOccupancy ClassifyIntoLetters(TCrowd& crowd, bool bertaReached)
{
    static TClassify* const classify = PickClassify();
    std::fill(crowd.States.begin() + Cells, crowd.States.end(),
              '\0'); // what a gather reads past the end
    return classify(crowd, bertaReached);
}

void TCrowd::Load(const TSimulation& s)
{
    PersonCount = RunSize(s);
    const std::span<const TPerson> persons = s.Persons.First(PersonCount);
    for (std::size_t k = 0; k < persons.size(); ++k) {
        Position[k] = PackedPosition(persons[k].X, persons[k].Y);
        PersonState[k] = persons[k].State;
    }
    StepCount = s.StepCount;
    BertaReached = s.BertaReached;
    StatesByCell = false;
}

void TCrowd::Store(TSimulation& s) const
{
    const std::span<TPerson> persons = s.Persons.First(PersonCount);
    const auto ordinary = static_cast<std::size_t>(OrdinaryCount(PersonCount));
    for (std::size_t k = 0; k < persons.size(); ++k) {
        persons[k].X = PackedX(Position[k]);
        persons[k].Y = PackedY(Position[k]);
        if (k < ordinary)
            persons[k].State = StatesByCell ? States[PackedCell(Position[k])] : PersonState[k];
    }
    if (StatesByCell) {
        for (int x = 0; x < FieldSize; ++x)
            for (int y = 0; y < FieldSize; ++y)
                s.Field[x][y] = {States[CellIndex(x, y)], Tally(CellIndex(x, y))};
    }
    s.StepCount = StepCount;
    s.BertaReached = BertaReached;
}

} // namespace zirpax::fused
