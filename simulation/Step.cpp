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
typedef std::uint16_t TWide __attribute__((vector_size(32)));
template <class Table>
[[gnu::always_inline]] inline void Clear(Table& table)
{
    static_assert(sizeof table % sizeof(TWide) == 0);
    char* out = reinterpret_cast<char*>(table.data());
#pragma GCC unroll 8
    for (std::size_t i = 0; i < sizeof table; i += sizeof(TWide)) {
        const TWide zero{};
        std::memcpy(out + i, &zero, sizeof zero);
    }
}
ZIRPAX_VECTOR_CLONES __attribute__((optimize("no-tree-loop-distribute-patterns"))) void
ClearCounts(TCrowd& crowd)
{
    Clear(crowd.Counts);
}
ZIRPAX_VECTOR_CLONES __attribute__((optimize("no-tree-loop-distribute-patterns"))) void
ClearFlows(TCrowd& crowd)
{
    Clear(crowd.Flows);
}

namespace {

// Where the persons arriving at a cell by move m come from: the cell ArrivalFrom(m)
// before it.
constexpr std::ptrdiff_t ArrivalFrom(std::size_t m)
{
    return MoveDX[m] * FieldSize + MoveDY[m];
}

void CountArrivalsPlain(TCrowd& crowd)
{
    for (std::size_t cell = 0; cell < Cells; ++cell) {
        std::uint32_t persons = 0;
        std::int32_t tally = 0;
        for (std::size_t m = 0; m < Moves; ++m) {
            // Off the field, into the rows of zeros around it.
            const std::size_t from = cell + FlowPad - static_cast<std::size_t>(ArrivalFrom(m));
            const std::uint32_t arrived = crowd.Flows[FlowSlot(static_cast<std::uint32_t>(m), from) - FlowPad];
            persons += arrived;
            tally += static_cast<std::int32_t>(arrived) * crowd.Signs[from];
        }
        crowd.Counts[cell] = persons | static_cast<std::uint32_t>(tally) << 16;
    }
}

#ifdef ZIRPAX_FIELD_VECTORS

// Sixteen cells at a time, a 16-bit lane each: for each move, the bytes of the cells
// the persons come from widened, added to the persons, and added to the tally with the
// sign of their cell's state; persons and tally then interleaved into the count words.
__attribute__((target("avx2"))) void CountArrivalsSixteen(TCrowd& crowd)
{
    const std::uint8_t* flows = crowd.Flows.data();
    const std::int8_t* signs = crowd.Signs.data() + FlowPad;
    auto* out = reinterpret_cast<__m256i*>(crowd.Counts.data());
    for (std::size_t cell = 0; cell < Cells; cell += 16, out += 2) {
        __m256i persons = _mm256_setzero_si256(), tally = _mm256_setzero_si256();
#pragma GCC unroll 5
        for (std::size_t m = 0; m < Moves; ++m) {
            const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(cell) - ArrivalFrom(m);
            const __m256i arrived = _mm256_cvtepu8_epi16(_mm_loadu_si128(
                reinterpret_cast<const __m128i*>(flows + FlowSlot(static_cast<std::uint32_t>(m), 0) + from)));
            const __m256i sign =
                _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(signs + from)));
            persons = _mm256_add_epi16(persons, arrived);
            tally = _mm256_add_epi16(tally, _mm256_sign_epi16(arrived, sign));
        }
        // Within 128-bit lanes: cells 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i low = _mm256_unpacklo_epi16(persons, tally);
        const __m256i high = _mm256_unpackhi_epi16(persons, tally);
        _mm256_store_si256(out, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_store_si256(out + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
}

#endif

// Picked once, and called through the pointer: GCC 12 drops a direct call from here
// to the AVX2 version as if it did nothing.
using TCountArrivals = void(TCrowd&);

TCountArrivals* PickCountArrivals()
{
#ifdef ZIRPAX_FIELD_VECTORS
    if (__builtin_cpu_supports("avx2"))
        return CountArrivalsSixteen;
#endif
    return CountArrivalsPlain;
}

} // namespace

void CountArrivals(TCrowd& crowd)
{
    static TCountArrivals* const count = PickCountArrivals();
    count(crowd);
}

namespace {

// The cell-state rule as three letters picked by the tally's sign, and the sign of a
// negative tally's letter; the persons on each side are summed as they go.
struct TLetters
{
    char Carrier, Negative, Empty;
    std::int8_t NegativeSign;
};

TLetters LettersFor(bool bertaReached)
{
    const char negative = tally::CellState(-1, bertaReached, false);
    return {tally::CellState(+1, bertaReached, false), negative,
            tally::CellState(0, bertaReached, false), tally::Weight[static_cast<unsigned char>(negative)]};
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
        crowd.Signs[FlowPad + i] = t > 0 ? std::int8_t{1} : (t < 0 ? letters.NegativeSign : std::int8_t{0});
        on.OnPositive += t > 0 ? persons : 0;
        on.OnNegative += t < 0 ? persons : 0;
        on.MostOnACell = std::max(on.MostOnACell, persons);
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
    __m256i Carrier, Negative, Empty, Zero, One, NegativeSign, Low;
    __m256i OnPositive, OnNegative, Most; // the sums and the most so far
};

// Eight cells' letters, and their signs.
__attribute__((target("avx2"))) inline __m256i ClassifyWords(__m256i w, TClassifyConstants& c,
                                                             __m256i& sign)
{
    const __m256i t = _mm256_srai_epi32(w, 16);
    const __m256i positive = _mm256_cmpgt_epi32(t, c.Zero);
    const __m256i below = _mm256_cmpgt_epi32(c.Zero, t);
    const __m256i state =
        _mm256_blendv_epi8(_mm256_blendv_epi8(c.Empty, c.Carrier, positive), c.Negative, below);
    sign = _mm256_or_si256(_mm256_and_si256(positive, c.One), _mm256_and_si256(below, c.NegativeSign));
    c.OnPositive = _mm256_add_epi32(c.OnPositive, _mm256_and_si256(w, positive));
    c.OnNegative = _mm256_add_epi32(c.OnNegative, _mm256_and_si256(w, below));
    c.Most = _mm256_max_epu32(c.Most, _mm256_and_si256(w, c.Low));
    return state;
}

// Sixteen words of -1..1 or letters to bytes, in the cells' order: within 128-bit lanes
// cells 0-3, 8-11 come out in the low, 4-7, 12-15 in the high, put in order by one
// permute.
__attribute__((target("avx2"))) inline __m128i Bytes(__m256i first, __m256i second)
{
    const __m256i halves = _mm256_packs_epi32(first, second);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_packs_epi16(halves, halves), _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5)));
}

__attribute__((target("avx2"))) TOccupancy ClassifyEight(TCrowd& crowd, bool bertaReached)
{
    const TLetters letters = LettersFor(bertaReached);
    const __m256i carrier = _mm256_set1_epi32(letters.Carrier);
    const __m256i negative = _mm256_set1_epi32(letters.Negative);
    const __m256i empty = _mm256_set1_epi32(letters.Empty);
    const __m256i zero = _mm256_setzero_si256();
    const auto* counts = reinterpret_cast<const __m256i*>(crowd.Counts.data());
    auto* letterOut = reinterpret_cast<__m128i*>(crowd.States.data());
    auto* signOut = reinterpret_cast<__m128i*>(crowd.Signs.data() + FlowPad);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    TClassifyConstants c{carrier, negative, empty, zero, _mm256_set1_epi32(1),
                         _mm256_set1_epi32(letters.NegativeSign), low, zero, zero, zero};
    for (std::size_t i = 0; i < Cells / 16; ++i) {
        __m256i sign0, sign1;
        const __m256i s0 = ClassifyWords(_mm256_load_si256(counts + 2 * i), c, sign0);
        const __m256i s1 = ClassifyWords(_mm256_load_si256(counts + 2 * i + 1), c, sign1);
        _mm_store_si128(letterOut + i, Bytes(s0, s1));
        _mm_store_si128(signOut + i, Bytes(sign0, sign1));
    }
    // The persons on each side: the sums' low halves.
    const __m256i sums =
        _mm256_hadd_epi32(_mm256_and_si256(c.OnPositive, low), _mm256_and_si256(c.OnNegative, low));
    std::uint32_t lanes[8], most[8];
    std::memcpy(lanes, &sums, sizeof lanes);
    std::memcpy(most, &c.Most, sizeof most);
    // hadd: lanes 0 1 and 4 5 from the first, 2 3 and 6 7 from the second.
    return {lanes[0] + lanes[1] + lanes[4] + lanes[5], lanes[2] + lanes[3] + lanes[6] + lanes[7],
            *std::max_element(std::begin(most), std::end(most))};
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
    Stepped = false;
    StatesByCell = false;
    // The rows around the signs are read as zeros and never written.
    std::fill(Signs.begin(), Signs.begin() + FlowPad, std::int8_t{0});
    std::fill(Signs.end() - FlowPad, Signs.end(), std::int8_t{0});
}

void TCrowd::Store(TSimulation& s) const
{
    const std::span<TPerson> persons = s.Persons.First(PersonCount);
    const auto ordinary = static_cast<std::size_t>(OrdinaryCount(PersonCount));
    for (std::size_t k = 0; k < persons.size(); ++k) {
        persons[k].X = PackedX(Position[k]);
        persons[k].Y = PackedY(Position[k]);
        if (k < ordinary)
            persons[k].State = Stepped ? States[PackedCell(Position[k])] : PersonState[k];
    }
    if (Stepped) {
        for (int x = 0; x < FieldSize; ++x)
            for (int y = 0; y < FieldSize; ++y)
                s.Field[x][y] = {States[CellIndex(x, y)], Tally(CellIndex(x, y))};
    }
    s.StepCount = StepCount;
    s.BertaReached = BertaReached;
}

} // namespace zirpax::fused
