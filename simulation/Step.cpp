#include "Step.h"

#include <algorithm>
#include <atomic>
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
template <class Table> [[gnu::always_inline]] inline void Clear(Table& table)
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
            tally::CellState(0, bertaReached, false),
            tally::Weight[static_cast<unsigned char>(negative)]};
}

// Where the persons arriving at a cell by move m come from: the cell ArrivalFrom(m)
// before it.
constexpr std::ptrdiff_t ArrivalFrom(std::size_t m)
{
    return MoveDX[m] * FieldSize + MoveDY[m];
}

// One cell of tally t and `persons` the plain way: its letter and sign, and the sums.
void ClassifyCell(TCrowd& crowd, std::size_t i, std::int32_t t, std::uint32_t persons,
                  const TLetters& letters, std::int8_t* signs, TOccupancy& on)
{
    crowd.States[i] = t > 0 ? letters.Carrier : (t < 0 ? letters.Negative : letters.Empty);
    signs[i] = t > 0 ? std::int8_t{1} : (t < 0 ? letters.NegativeSign : std::int8_t{0});
    on.OnPositive += t > 0 ? persons : 0;
    on.OnNegative += t < 0 ? persons : 0;
    on.MostOnACell = std::max(on.MostOnACell, persons);
}

// The persons and the tally arriving at one cell, from the flows and the signs before
// the step; Anton and Berta not included.
struct TArrived
{
    std::uint32_t Persons = 0;
    std::int32_t Tally = 0;
};
TArrived ArrivedAt(const TCrowd& crowd, std::size_t cell)
{
    TArrived arrived;
    for (std::size_t m = 0; m < Moves; ++m) {
        // Off the field, into the rows of zeros around it.
        const std::size_t from = cell - static_cast<std::size_t>(ArrivalFrom(m));
        const std::uint32_t persons = crowd.Flows[FlowSlot(static_cast<std::uint32_t>(m), from)];
        arrived.Persons += persons;
        arrived.Tally += static_cast<std::int32_t>(persons) * crowd.SignsBefore()[FlowPad + from];
    }
    return arrived;
}

// The sweep the plain way, one cell at a time.
TOccupancy SweepPlain(TCrowd& crowd, bool bertaReached)
{
    const TLetters letters = LettersFor(bertaReached);
    std::int8_t* signs = crowd.SignsAfter() + FlowPad;
    TOccupancy on;
    for (std::size_t i = 0; i < Cells; ++i) {
        const TArrived arrived = ArrivedAt(crowd, i);
        // Each flow is read once, here: cleared for the next step.
        for (std::size_t m = 0; m < Moves; ++m)
            crowd.Flows[FlowSlot(static_cast<std::uint32_t>(m),
                                 i - static_cast<std::size_t>(ArrivalFrom(m)))] = 0;
        const std::uint32_t persons = arrived.Persons + crowd.ExtraPersons[i];
        const std::int32_t t = arrived.Tally + crowd.ExtraTally[i];
        crowd.ArrivedPersons[i] = static_cast<std::uint8_t>(persons);
        crowd.ArrivedTally[i] = static_cast<std::int8_t>(t);
        ClassifyCell(crowd, i, t, persons, letters, signs, on);
    }
    return on;
}

// The plain way, one cell at a time.
TOccupancy ClassifyPlain(TCrowd& crowd, bool bertaReached)
{
    const TLetters letters = LettersFor(bertaReached);
    std::int8_t* signs = crowd.SignsAfter() + FlowPad;
    TOccupancy on;
    for (std::size_t i = 0; i < Cells; ++i) {
        ClassifyCell(crowd, i, crowd.Tally(i), crowd.Persons(i), letters, signs, on);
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
    sign =
        _mm256_or_si256(_mm256_and_si256(positive, c.One), _mm256_and_si256(below, c.NegativeSign));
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
    auto* signOut = reinterpret_cast<__m128i*>(crowd.SignsAfter() + FlowPad);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    TClassifyConstants c{carrier,
                         negative,
                         empty,
                         zero,
                         _mm256_set1_epi32(1),
                         _mm256_set1_epi32(letters.NegativeSign),
                         low,
                         zero,
                         zero,
                         zero};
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

// The sweep 32 cells at a time, a byte each: for each move, the bytes of the cells the
// persons come from added to the persons, and with the sign of their cell's state to
// the tally; then the cells classified as ClassifyEight does. The last sweep reaches
// half a row past the field, where no move arrives (as none leaves the field), so its
// cells there come out empty and their signs zeros, as the rows around the signs must
// stay. The sums of persons by sad, eight bytes at a time.
__attribute__((target("avx2"))) inline __m256i Load(const void* at)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}
__attribute__((target("avx2"))) inline void Store(void* at, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(at), v);
}

// A sweep reads a row before and a row and a sweep's width after each cell: within each
// plane's rows of zeros, and within the signs'.
static_assert(FlowPad >= FieldSize && SweptCells + FieldSize <= FlowStride &&
              FlowSlot(Moves - 1, SweptCells + FieldSize) <= FlowBytes);
static_assert(SweptCells + FieldSize <= Cells + FlowPad);

__attribute__((target("avx2"))) TOccupancy SweepThirtyTwo(TCrowd& crowd, bool bertaReached)
{
    static_assert(SweptAtOnce == 32 && Cells % 16 == 0 && SweptCells - Cells == 16);
    const TLetters letters = LettersFor(bertaReached);
    const __m256i carrier = _mm256_set1_epi8(letters.Carrier);
    const __m256i negative = _mm256_set1_epi8(letters.Negative);
    const __m256i empty = _mm256_set1_epi8(letters.Empty);
    const __m256i negativeSign = _mm256_set1_epi8(letters.NegativeSign);
    const __m256i one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
    std::uint8_t* flows = crowd.Flows.data();
    const std::int8_t* before = crowd.SignsBefore() + FlowPad;
    std::int8_t* after = crowd.SignsAfter() + FlowPad;
    __m256i onPositive = zero, onNegative = zero, most = zero;
    for (std::size_t cell = 0; cell < SweptCells; cell += SweptAtOnce) {
        __m256i persons = Load(&crowd.ExtraPersons[cell]), tally = Load(&crowd.ExtraTally[cell]);
#pragma GCC unroll 5
        for (std::size_t m = 0; m < Moves; ++m) {
            const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(cell) - ArrivalFrom(m);
            std::uint8_t* const at = flows + FlowSlot(static_cast<std::uint32_t>(m), 0) + from;
            const __m256i arrived = Load(at);
            Store(at, zero); // read once: clear for the next step
            persons = _mm256_add_epi8(persons, arrived);
            tally = _mm256_add_epi8(tally, _mm256_sign_epi8(arrived, Load(before + from)));
        }
        const __m256i positive = _mm256_cmpgt_epi8(tally, zero);
        const __m256i below = _mm256_cmpgt_epi8(zero, tally);
        Store(&crowd.States[cell],
              _mm256_blendv_epi8(_mm256_blendv_epi8(empty, carrier, positive), negative, below));
        Store(after + cell, _mm256_or_si256(_mm256_and_si256(positive, one),
                                            _mm256_and_si256(below, negativeSign)));
        Store(&crowd.ArrivedPersons[cell], persons);
        Store(&crowd.ArrivedTally[cell], tally);
        onPositive = _mm256_add_epi64(onPositive,
                                      _mm256_sad_epu8(_mm256_and_si256(persons, positive), zero));
        onNegative =
            _mm256_add_epi64(onNegative, _mm256_sad_epu8(_mm256_and_si256(persons, below), zero));
        most = _mm256_max_epu8(most, persons);
    }
    std::uint64_t positiveSums[4], negativeSums[4];
    std::uint8_t mostBytes[32];
    std::memcpy(positiveSums, &onPositive, sizeof positiveSums);
    std::memcpy(negativeSums, &onNegative, sizeof negativeSums);
    std::memcpy(mostBytes, &most, sizeof mostBytes);
    const auto sum = [](const std::uint64_t(&v)[4]) {
        return static_cast<std::uint32_t>(v[0] + v[1] + v[2] + v[3]);
    };
    return {sum(positiveSums), sum(negativeSums),
            *std::max_element(std::begin(mostBytes), std::end(mostBytes))};
}

#endif // ZIRPAX_FIELD_VECTORS

using TClassify = TOccupancy(TCrowd&, bool);

// The field's two ways, counted per person and by moves: with AVX2 where the processor
// has it, else the plain ones. Called through the pointers (GCC 12 dropped a direct
// call to an AVX2 version from here as if it did nothing).
struct TFieldWays
{
    TClassify* Classify;
    TClassify* Sweep;
};

TFieldWays FieldWays(bool vectors)
{
#ifdef ZIRPAX_FIELD_VECTORS
    if (vectors && __builtin_cpu_supports("avx2"))
        return {ClassifyEight, SweepThirtyTwo};
#endif
    (void)vectors;
    return {ClassifyPlain, SweepPlain};
}

// As the walk's version: atomic, as the batch tool's threads may make their first steps
// at once (all put the same ways here).
constinit std::atomic<TClassify*> ClassifyPicked{nullptr};
constinit std::atomic<TClassify*> SweepPicked{nullptr};

} // namespace

void PickFieldWays(bool vectors)
{
    const TFieldWays ways = FieldWays(vectors);
    ClassifyPicked.store(ways.Classify, std::memory_order_relaxed);
    SweepPicked.store(ways.Sweep, std::memory_order_release); // after the other
}

std::int32_t CountedTally(const TCrowd& crowd, std::size_t cell)
{
    return crowd.CountedByMoves ? ArrivedAt(crowd, cell).Tally + crowd.ExtraTally[cell]
                                : crowd.Tally(cell);
}

TOccupancy ClassifyIntoLetters(TCrowd& crowd, bool bertaReached)
{
    if (!SweepPicked.load(std::memory_order_acquire))
        PickFieldWays(true);
    TClassify* const way =
        (crowd.CountedByMoves ? SweepPicked : ClassifyPicked).load(std::memory_order_relaxed);
    const TOccupancy on = way(crowd, bertaReached);
    crowd.SignsNow = 1 - crowd.SignsNow;
    return on;
}

namespace {

// A person as three words, X, Y and its letter with the padding after it as zeros;
// a cell as one, its letter in the low byte and its tally in the high half. As words,
// and with no two of the tables overlapping, the compiler works whole vectors of
// persons and cells, three times as fast as a person and a cell at a time.
static_assert(sizeof(TPerson) == 3 * sizeof(std::uint32_t) && offsetof(TPerson, State) == 8);
static_assert(sizeof(TCell) == sizeof(std::uint64_t) && offsetof(TCell, Tally) == 4);

ZIRPAX_VECTOR_CLONES void LoadPersons(const char* __restrict persons, std::size_t n,
                                      std::uint32_t* __restrict positions, char* __restrict letters)
{
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t x, y;
        std::memcpy(&x, persons + k * sizeof(TPerson), sizeof x);
        std::memcpy(&y, persons + k * sizeof(TPerson) + sizeof x, sizeof y);
        positions[k] = PackedPosition(static_cast<int>(x), static_cast<int>(y));
        letters[k] = persons[k * sizeof(TPerson) + offsetof(TPerson, State)];
    }
}

// Ordinary persons (k < ordinary) with their cells' letters, once the crowd has
// stepped; everyone else with their own.
ZIRPAX_VECTOR_CLONES void StorePersons(const std::uint32_t* __restrict positions,
                                       const char* __restrict own, const char* __restrict cells,
                                       std::size_t ordinary, std::size_t n,
                                       char* __restrict persons)
{
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t xy = positions[k];
        const char letter = cells && k < ordinary ? cells[PackedCell(xy)] : own[k];
        const std::uint32_t words[3] = {xy & 0xFFFFu, xy >> 16, static_cast<unsigned char>(letter)};
        for (std::size_t w = 0; w < 3; ++w)
            std::memcpy(persons + k * sizeof words + w * sizeof words[w], &words[w],
                        sizeof words[w]);
    }
}

template <class Tally>
ZIRPAX_VECTOR_CLONES void StoreCells(const char* __restrict letters,
                                     const Tally* __restrict tallies, int shift,
                                     char* __restrict cells)
{
    for (std::size_t i = 0; i < Cells; ++i) {
        const auto tally = static_cast<std::int32_t>(tallies[i]) >> shift;
        const std::uint64_t word = static_cast<unsigned char>(letters[i]) |
                                   std::uint64_t{static_cast<std::uint32_t>(tally)} << 32;
        std::memcpy(cells + i * sizeof word, &word, sizeof word);
    }
}

} // namespace

void TCrowd::Load(const TSimulation& s)
{
    PersonCount = RunSize(s);
    LoadPersons(reinterpret_cast<const char*>(s.Persons.First(PersonCount).data()),
                static_cast<std::size_t>(PersonCount), Position.data(), PersonState.data());
    StepCount = s.StepCount;
    BertaReached = s.BertaReached;
    Stepped = false;
    StatesByCell = false;
    // The rows around the signs are read as zeros and never written, and the sweep
    // reads beyond the field in the tables of Anton and Berta.
    for (auto& signs : Signs) {
        std::fill(signs.begin(), signs.begin() + FlowPad, std::int8_t{0});
        std::fill(signs.end() - FlowPad, signs.end(), std::int8_t{0});
    }
    ExtraPersons.fill(0);
    ExtraTally.fill(0);
    FlowsClear = false;
}

void TCrowd::Store(TSimulation& s) const
{
    StorePersons(Position.data(), PersonState.data(), Stepped ? States.data() : nullptr,
                 static_cast<std::size_t>(OrdinaryCount(PersonCount)),
                 static_cast<std::size_t>(PersonCount),
                 reinterpret_cast<char*>(s.Persons.First(PersonCount).data()));
    if (Stepped) {
        auto* cells = reinterpret_cast<char*>(s.Field.front().data());
        if (CountedByMoves)
            StoreCells(States.data(), ArrivedTally.data(), 0, cells);
        else // the tally in the count word's high half
            StoreCells(States.data(), reinterpret_cast<const std::int32_t*>(Counts.data()), 16,
                       cells);
    }
    s.StepCount = StepCount;
    s.BertaReached = BertaReached;
}

} // namespace zirpax::fused
