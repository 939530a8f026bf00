#include "StepWalk.h"

#include "WalkLanes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace zirpax::fused {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZIRPAX_WALK_GROUPS 1 // GCC's vector extensions, and a choice by processor
#endif

namespace {

#ifdef ZIRPAX_WALK_GROUPS

using namespace lanes;

// GCC 12's own AVX-512 intrinsics leave a register they do not need undefined on
// purpose, and then warn of it where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Which instructions the helpers below use: AVX2's, or AVX-512's.
struct TAvx2
{
};
struct TAvx512
{
};

// Whether a group's numbers hold a 0: a comparison and a test, the processor's own, as
// GCC's vector extensions have no test of all lanes at once. (Picked by the group's
// width inside the versions below, each compiled for its processors.)
__attribute__((target("avx2"))) inline bool HoldsZero(TAvx2, TVec<8> numbers, TVec<8> zeros)
{
    __m256i v, z;
    std::memcpy(&v, &numbers, sizeof v);
    std::memcpy(&z, &zeros, sizeof z);
    const __m256i zero = _mm256_cmpeq_epi32(v, z);
    return !_mm256_testz_si256(zero, zero);
}
__attribute__((target("arch=x86-64-v4"))) inline bool HoldsZero(TAvx512, TVec<16> numbers, TVec<16>)
{
    __m512i v;
    std::memcpy(&v, &numbers, sizeof v);
    return _mm512_test_epi32_mask(v, v) != 0xFFFF;
}

// The high halves of the lanes' 64-bit products, from the processor's 32-bit
// multiplies to 64 bits: one for the even lanes, one for the odd.
__attribute__((target("avx2"))) inline TVec<8> HighHalf(TAvx2, TVec<8> a, TVec<8> b)
{
    __m256i u, v;
    std::memcpy(&u, &a, sizeof u);
    std::memcpy(&v, &b, sizeof v);
    const __m256i even = _mm256_mul_epu32(u, v);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(u, 32), _mm256_srli_epi64(v, 32));
    const __m256i high = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0b10101010);
    TVec<8> out;
    std::memcpy(&out, &high, sizeof out);
    return out;
}
__attribute__((target("arch=x86-64-v4"))) inline TVec<16> HighHalf(TAvx512, TVec<16> a, TVec<16> b)
{
    __m512i u, v;
    std::memcpy(&u, &a, sizeof u);
    std::memcpy(&v, &b, sizeof v);
    const __m512i even = _mm512_mul_epu32(u, v);
    const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(u, 32), _mm512_srli_epi64(v, 32));
    const __m512i high =
        _mm512_mask_blend_epi32(0b1010101010101010, _mm512_srli_epi64(even, 32), odd);
    TVec<16> out;
    std::memcpy(&out, &high, sizeof out);
    return out;
}

// The rule's index 3 * Border(X) + Border(Y), Border being 0 on the low edge, 1 inside
// and 2 on the high edge, from X and Y side by side in the halves of each lane: both
// borders come out of three 16-bit operations and the index out of one multiply-add.
// `corner` is -1 in lanes on the high edge of both.
struct TBorderConstants
{
    TVec<8> High, One, Weights; // halves of 59, of 1, and 3 and 1
};

__attribute__((target("avx2"))) inline TVec<8> RuleIndex(TAvx2, TVec<8> xy,
                                                         const TBorderConstants& c, TVec<8>& corner)
{
    __m256i u, high, one, weights;
    std::memcpy(&u, &xy, sizeof u);
    std::memcpy(&high, &c.High, sizeof high);
    std::memcpy(&one, &c.One, sizeof one);
    std::memcpy(&weights, &c.Weights, sizeof weights);
    const __m256i onHigh = _mm256_cmpeq_epi16(u, high);
    const __m256i border = _mm256_sub_epi16(_mm256_min_epu16(u, one), onHigh);
    const __m256i index = _mm256_madd_epi16(border, weights);
    const __m256i both = _mm256_cmpeq_epi32(onHigh, _mm256_cmpeq_epi32(u, u));
    TVec<8> out;
    std::memcpy(&out, &index, sizeof out);
    std::memcpy(&corner, &both, sizeof corner);
    return out;
}
__attribute__((target("arch=x86-64-v4"))) inline TVec<16>
RuleIndex(TAvx512, TVec<16> xy, const TBorderConstants& c, TVec<16>&)
{
    __m512i u;
    std::memcpy(&u, &xy, sizeof u);
    __m256i high, one, weights;
    std::memcpy(&high, &c.High, sizeof high);
    std::memcpy(&one, &c.One, sizeof one);
    std::memcpy(&weights, &c.Weights, sizeof weights);
    const __m512i ones = _mm512_broadcast_i64x4(one);
    const __mmask32 onHigh = _mm512_cmpeq_epi16_mask(u, _mm512_broadcast_i64x4(high));
    const __m512i low = _mm512_min_epu16(u, ones);
    const __m512i border = _mm512_mask_add_epi16(low, onHigh, low, ones);
    const __m512i index = _mm512_madd_epi16(border, _mm512_broadcast_i64x4(weights));
    TVec<16> out;
    std::memcpy(&out, &index, sizeof out);
    return out;
}
__attribute__((target("avx2"))) inline TVec<8> Where(TVec<8> holds, TVec<8> then, TVec<8> otherwise)
{
    __m256i h, t, o;
    std::memcpy(&h, &holds, sizeof h);
    std::memcpy(&t, &then, sizeof t);
    std::memcpy(&o, &otherwise, sizeof o);
    const __m256i m = _mm256_blendv_epi8(o, t, h);
    TVec<8> out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

// A coordinate moved by the move's code in the low four bits of each lane, the rest of
// the lane ignored: the change, -1, 0 or +1, picked by a byte shuffle within each 128-bit
// half from `changes` (the change of code c in byte c of each half, 0 in every byte a
// lane's other bytes pick once masked to 0) and added byte by byte, which for the low
// byte is the coordinate's sum (it stays on the field) and leaves the others 0. Faster
// than a shuffle of 32-bit lanes across the register.
__attribute__((target("avx2"))) inline TVec<8> Moved(TAvx2, TVec<8> coordinate, TVec<8> move,
                                                     TVec<8> changes)
{
    __m256i c, m, t;
    std::memcpy(&c, &coordinate, sizeof c);
    std::memcpy(&m, &move, sizeof m);
    std::memcpy(&t, &changes, sizeof t);
    const __m256i code = _mm256_and_si256(m, _mm256_set1_epi32(0xF));
    const __m256i moved = _mm256_add_epi8(c, _mm256_shuffle_epi8(t, code));
    TVec<8> out;
    std::memcpy(&out, &moved, sizeof out);
    return out;
}
__attribute__((target("arch=x86-64-v4"))) inline TVec<16> Moved(TAvx512, TVec<16> coordinate,
                                                                TVec<16> move, TVec<16> changes)
{
    __m512i c, m, t;
    std::memcpy(&c, &coordinate, sizeof c);
    std::memcpy(&m, &move, sizeof m);
    std::memcpy(&t, &changes, sizeof t);
    const __m512i code = _mm512_and_si512(m, _mm512_set1_epi32(0xF));
    const __m512i moved = _mm512_add_epi8(c, _mm512_shuffle_epi8(t, code));
    TVec<16> out;
    std::memcpy(&out, &moved, sizeof out);
    return out;
}

// Sixteen lanes with AVX2, as two halves: for the tests only (see SixteenLanesWithAvx2).
__attribute__((target("avx2"))) inline std::array<TVec<8>, 2> Halves(TVec<16> v)
{
    std::array<TVec<8>, 2> halves;
    std::memcpy(halves.data(), &v, sizeof v);
    return halves;
}
__attribute__((target("avx2"))) inline TVec<16> Whole(TVec<8> low, TVec<8> high)
{
    TVec<16> v;
    std::memcpy(&v, &low, sizeof low);
    std::memcpy(reinterpret_cast<char*>(&v) + sizeof low, &high, sizeof high);
    return v;
}
__attribute__((target("avx2"))) inline bool HoldsZero(TAvx2, TVec<16> numbers, TVec<16> zeros)
{
    const auto n = Halves(numbers), z = Halves(zeros);
    return HoldsZero(TAvx2{}, n[0], z[0]) || HoldsZero(TAvx2{}, n[1], z[1]);
}
__attribute__((target("avx2"))) inline TVec<16> HighHalf(TAvx2, TVec<16> a, TVec<16> b)
{
    const auto u = Halves(a), v = Halves(b);
    return Whole(HighHalf(TAvx2{}, u[0], v[0]), HighHalf(TAvx2{}, u[1], v[1]));
}
__attribute__((target("avx2"))) inline TVec<16> Moved(TAvx2, TVec<16> coordinate, TVec<16> move,
                                                      TVec<16> changes)
{
    const auto c = Halves(coordinate), m = Halves(move), t = Halves(changes);
    return Whole(Moved(TAvx2{}, c[0], m[0], t[0]), Moved(TAvx2{}, c[1], m[1], t[1]));
}
__attribute__((target("avx2"))) inline TVec<16> RuleIndex(TAvx2, TVec<16> xy,
                                                          const TBorderConstants& c, TVec<16>&)
{
    const auto u = Halves(xy);
    TVec<8> corner; // sixteen lanes hold all nine rules
    return Whole(RuleIndex(TAvx2{}, u[0], c, corner), RuleIndex(TAvx2{}, u[1], c, corner));
}

// L persons at a time, in vector registers. Why it pays: the plain walk spends some thirty
// instructions per person on loads, index arithmetic and table lookups; here most of them
// serve L persons at once. The persons lie in memory as X, Y, state, so L of them are
// three registers, taken apart and put together again by shuffles.
constexpr std::size_t CountLag = 2; // groups: more were no faster here
template <std::size_t L, class Isa>
[[gnu::always_inline]] inline std::size_t WalkGroups(std::span<TPerson> persons, std::size_t first,
                                                     std::span<const std::uint32_t> numbers,
                                                     TScratch& scratch)
{
    using V = TVec<L>;
    static_assert(sizeof(TPerson) == 3 * sizeof(std::uint32_t));
    static_assert(L >= CodeDX.size() && L <= 16); // a shuffle reads 3 or 4 bits of a code
    // The shuffles, worked out while compiling.
    constexpr V X1 = Gather<L>(0, 1), X2 = Gather<L>(0, 2);
    constexpr V Y1 = Gather<L>(1, 1), Y2 = Gather<L>(1, 2);
    constexpr V S1 = Gather<L>(2, 1), S2 = Gather<L>(2, 2);
    constexpr V YIntoX = IntoXOrder<L>(1), YFromX = FromXOrder<L>(1);
    constexpr V NumberIntoX = MakeVec<L>([](std::size_t i) { return PersonAt<L>(0, i); });
    constexpr V CellsInOrder = PersonOrder<L>(0), StatesInOrder = PersonOrder<L>(2);
    constexpr V XBack0 = PutBack<L>(0, 0), XBack1 = PutBack<L>(0, 1), XBack2 = PutBack<L>(0, 2);
    constexpr V YBack0 = PutBack<L>(1, 0), YBack1 = PutBack<L>(1, 1), YBack2 = PutBack<L>(1, 2);
    // What a person adds to its cell's count, from its state letter: the letters' low
    // bits tell the three apart (g 7, d 4, b 2, n 6 in three bits; n 14 in four), so one
    // shuffle of the three words by the state word picks it, whatever the padding after
    // the letter holds. (A person's state is always one of the four letters.)
    constexpr auto low = [](char letter) { return static_cast<unsigned char>(letter) & (L - 1); };
    static_assert(low(StateCarrier) != low(StateDenier) && low(StateCarrier) != low(StatePassive) &&
                  low(StateCarrier) != low(StateUntouched) &&
                  low(StateDenier) != low(StatePassive) && low(StateDenier) != low(StateUntouched));
    constexpr auto AddOfLetter = MakeVec<L>([](std::size_t i) {
        const auto is = [&](char letter) {
            return i == (static_cast<unsigned char>(letter) & (L - 1));
        };
        return is(StateCarrier) ? AddOfCarrier : (is(StateDenier) ? AddOfDenier : AddOfOther);
    });

    // The rules in one register, all nine or the first eight, and the ninth apart.
    V rules{};
    std::memcpy(&rules, RuleWords.data(), std::min(sizeof rules, sizeof RuleWords));
    V lastRule = V{} + RuleWords[walk::MoveRules.size() - 1];
    // The constants of the loop, hidden from the compiler: it would otherwise make each
    // anew from an immediate, three instructions every group, rather than keep it in a
    // register or read it from the stack. The cells' rows by a multiply rather than
    // shifts: fewer instructions.
    TBorderConstants borders{TVec<8>{} + ((FieldSize - 1) * 0x10001u), TVec<8>{} + 0x10001u,
                             TVec<8>{} + 0x10003u};
    asm("" : "+x"(borders.High), "+x"(borders.One), "+x"(borders.Weights));
    V rowLength = V{} + FieldSize, zeros{};
    if constexpr (sizeof(V) == 64 && std::is_same_v<Isa, TAvx2>)
        asm("" : "+m"(rowLength), "+m"(zeros), "+m"(lastRule)); // no register that wide
    else
        asm("" : "+x"(rowLength), "+x"(zeros), "+x"(lastRule));
    const V dxOfCode = ChangesOfCode<L>(CodeDX), dyOfCode = ChangesOfCode<L>(CodeDY);

    const std::size_t groups =
        std::min({persons.size() - first, numbers.size(), scratch.Adds.size()}) / L;
    // The counts one person at a time, as persons of a group may share a cell, read back
    // from memory (lifting them out of the lanes would take more instructions), and
    // CountLag groups later: an addition reading its word right after the group's
    // vector store waits some ten cycles for the store to be passed on to it (a scalar
    // store's is all but free), which held up the groups behind it. Counted amid the
    // walk of later groups, the additions' stores go while the vector work goes on.
    const auto CountGroup = [&](std::size_t d) {
        asm("" : "+m"(scratch.Adds), "+m"(scratch.CellOf)); // from memory, not the lanes
#pragma GCC unroll 16
        for (std::size_t k = 0; k < L; ++k)
            scratch.Counts[scratch.CellOf[first + d * L + k]] += scratch.Adds[d * L + k];
    };
    std::size_t g = 0;
    for (; g < groups; ++g) {
        V number;
        std::memcpy(&number, numbers.data() + g * L, sizeof number);
        if (HoldsZero(Isa{}, number, zeros)) [[unlikely]]
            break;
        const std::size_t k0 = first + g * L;
        char* group = reinterpret_cast<char*>(static_cast<void*>(persons.data() + k0));
        V v0, v1, v2;
        std::memcpy(&v0, group, sizeof v0);
        std::memcpy(&v1, group + sizeof v0, sizeof v1);
        std::memcpy(&v2, group + 2 * sizeof v0, sizeof v2);
        V x = __builtin_shuffle(__builtin_shuffle(v0, v1, X1), v2, X2);
        V y = __builtin_shuffle(__builtin_shuffle(__builtin_shuffle(v0, v1, Y1), v2, Y2), YIntoX);
        const V state = __builtin_shuffle( // in the persons' order
            __builtin_shuffle(__builtin_shuffle(v0, v1, S1), v2, S2), StatesInOrder);
        number = __builtin_shuffle(number, NumberIntoX);

        V corner;
        const V index = RuleIndex(Isa{}, x | (y << 16), borders, corner);
        V rule = __builtin_shuffle(rules, index);
        if constexpr (L < walk::MoveRules.size()) {
            // Eight lanes pick from the first eight rules (an index counts modulo the
            // lanes); the ninth, the corner X = Y = 59, is put in where both are high.
            rule = Where(corner, lastRule, rule);
        }
        const V choices = rule >> ChoicesShift;

        // Lemire's draw: the high half of number * choices.
        const V r = HighHalf(Isa{}, number, choices);

        const V move = rule >> (4 * r);
        x = Moved(Isa{}, x, move, dxOfCode);
        y = Moved(Isa{}, y, move, dyOfCode);

        // Each person's cell and what it adds there, in the persons' order, added below.
        const V cell = x * rowLength + y;
        const V cells = __builtin_shuffle(cell, CellsInOrder);
        const V adds = __builtin_shuffle(AddOfLetter, state);
        std::memcpy(&scratch.CellOf[k0], &cells, sizeof cells);
        std::memcpy(&scratch.Adds[g * L], &adds, sizeof adds);

        // Back into place, the state words as they were.
        y = __builtin_shuffle(y, YFromX);
        v0 = __builtin_shuffle(__builtin_shuffle(v0, x, XBack0), y, YBack0);
        v1 = __builtin_shuffle(__builtin_shuffle(v1, x, XBack1), y, YBack1);
        v2 = __builtin_shuffle(__builtin_shuffle(v2, x, XBack2), y, YBack2);
        std::memcpy(group, &v0, sizeof v0);
        std::memcpy(group + sizeof v0, &v1, sizeof v1);
        std::memcpy(group + 2 * sizeof v0, &v2, sizeof v2);

        if (g >= CountLag)
            CountGroup(g - CountLag);
    }
    for (std::size_t d = g >= CountLag ? g - CountLag : 0; d < g; ++d)
        CountGroup(d);
    return g * L;
}

// The group walk as AVX2 and AVX-512 give it, each compiled for its processors.
__attribute__((target("avx2"))) std::size_t WalkEight(std::span<TPerson> persons, std::size_t first,
                                                      std::span<const std::uint32_t> numbers,
                                                      TScratch& scratch)
{
    return WalkGroups<8, TAvx2>(persons, first, numbers, scratch);
}
__attribute__((target("arch=x86-64-v4"))) std::size_t
WalkSixteen(std::span<TPerson> persons, std::size_t first, std::span<const std::uint32_t> numbers,
            TScratch& scratch)
{
    return WalkGroups<16, TAvx512>(persons, first, numbers, scratch);
}
__attribute__((target("avx2"))) std::size_t
WalkSixteenWithAvx2(std::span<TPerson> persons, std::size_t first,
                    std::span<const std::uint32_t> numbers, TScratch& scratch)
{
    return WalkGroups<16, TAvx2>(persons, first, numbers, scratch);
}

#pragma GCC diagnostic pop

#endif // ZIRPAX_WALK_GROUPS

// Lemire's draw as the generator gives it, but from the numbers shown; a 0, whose draw
// may need a second try, is left to the generator.
std::size_t WalkPlain(std::span<TPerson> persons, std::size_t first,
                      std::span<const std::uint32_t> numbers, TScratch& scratch)
{
    const std::size_t count = std::min(persons.size() - first, numbers.size());
    std::size_t i = 0;
    for (; i < count && numbers[i] != 0; ++i) {
        TPerson& p = persons[first + i];
        const walk::TMoveRule& rule = walk::RuleAt(p.X, p.Y);
        const auto r = static_cast<std::size_t>((std::uint64_t{numbers[i]} * rule.Choices) >> 32);
        p.X += rule.DX[r];
        p.Y += rule.DY[r];
        const std::size_t cell = CellIndex(p);
        scratch.Count(p.State, cell);
        scratch.CellOf[first + i] = static_cast<std::uint32_t>(cell);
    }
    return i;
}

// The versions, widest first, each asking the processor at run time, so the package
// runs on any x86-64. Without AVX2 the vectors would be worked half or one lane at a
// time, several times slower than the plain walk, so there the plain walk goes.
constexpr TWalkVersion Versions[] = {
#ifdef ZIRPAX_WALK_GROUPS
    {16, [] { return __builtin_cpu_supports("x86-64-v4") != 0; }, WalkSixteen},
    {8, [] { return __builtin_cpu_supports("avx2") != 0; }, WalkEight},
#endif
    {1, [] { return true; }, WalkPlain},
};

} // namespace

constinit const std::span<const TWalkVersion> WalkVersions = Versions;

#ifdef ZIRPAX_WALK_GROUPS
const TWalkVersion SixteenLanesWithAvx2{16, [] { return __builtin_cpu_supports("avx2") != 0; },
                                        WalkSixteenWithAvx2};
#else
const TWalkVersion SixteenLanesWithAvx2{16, [] { return false; }, nullptr};
#endif

namespace {

std::size_t LookUpAndWalk(std::span<TPerson> persons, std::size_t first,
                          std::span<const std::uint32_t> numbers, TScratch& scratch);

// The version the step walks with. At first a stand-in that looks it up, puts it here
// and walks with it; from then on a call goes straight to it, with no check and no
// registers saved for one. Atomic, as the batch tool's threads may make their first
// calls at once (all put the same version here).
constinit std::atomic<TBlockWalk*> Picked{LookUpAndWalk};

std::size_t LookUpAndWalk(std::span<TPerson> persons, std::size_t first,
                          std::span<const std::uint32_t> numbers, TScratch& scratch)
{
    TBlockWalk* const walk =
        std::ranges::find_if(WalkVersions, [](const TWalkVersion& v) { return v.Runs(); })->Walk;
    Picked.store(walk, std::memory_order_relaxed);
    return walk(persons, first, numbers, scratch);
}

} // namespace

void PickWalkVersion(const TWalkVersion& version)
{
    Picked.store(version.Walk, std::memory_order_relaxed);
}

std::size_t WalkFromBlock(std::span<TPerson> persons, std::size_t first,
                          std::span<const std::uint32_t> numbers, TScratch& scratch)
{
    return Picked.load(std::memory_order_relaxed)(persons, first, numbers, scratch);
}

} // namespace zirpax::fused
