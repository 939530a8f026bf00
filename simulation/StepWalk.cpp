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

// The cell X * 60 + Y of each position, X and Y side by side in the halves of a lane:
// one multiply-add of 16-bit halves.
__attribute__((target("avx2"))) inline TVec<8> CellOf(TAvx2, TVec<8> xy)
{
    __m256i u;
    std::memcpy(&u, &xy, sizeof u);
    const __m256i cell = _mm256_madd_epi16(u, _mm256_set1_epi32(0x0001'0000 | FieldSize));
    TVec<8> out;
    std::memcpy(&out, &cell, sizeof out);
    return out;
}
__attribute__((target("arch=x86-64-v4"))) inline TVec<16> CellOf(TAvx512, TVec<16> xy)
{
    __m512i u;
    std::memcpy(&u, &xy, sizeof u);
    const __m512i cell = _mm512_madd_epi16(u, _mm512_set1_epi32(0x0001'0000 | FieldSize));
    TVec<16> out;
    std::memcpy(&out, &cell, sizeof out);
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
__attribute__((target("avx2"))) inline TVec<16> RuleIndex(TAvx2, TVec<16> xy,
                                                          const TBorderConstants& c, TVec<16>&)
{
    const auto u = Halves(xy);
    TVec<8> corner; // sixteen lanes hold all nine rules
    return Whole(RuleIndex(TAvx2{}, u[0], c, corner), RuleIndex(TAvx2{}, u[1], c, corner));
}
__attribute__((target("avx2"))) inline TVec<16> CellOf(TAvx2, TVec<16> xy)
{
    const auto u = Halves(xy);
    return Whole(CellOf(TAvx2{}, u[0]), CellOf(TAvx2{}, u[1]));
}

// L persons at a time, in vector registers. Why it pays: the plain walk spends some thirty
// instructions per person on loads, index arithmetic and table lookups; here most of them
// serve L persons at once. A group's positions are one load and one store, its draws one
// load; then each person is one byte incremented among the flows, or, while the states
// are the persons' own, one word added to its cell.
constexpr std::size_t CountLag = 2; // groups: more were no faster here
template <std::size_t L, class Isa, bool ByCell>
[[gnu::always_inline]] inline std::size_t WalkGroups(TCrowd& crowd, std::size_t first,
                                                     std::size_t end,
                                                     std::span<const std::uint32_t> numbers)
{
    using V = TVec<L>;
    typedef std::uint16_t THalves __attribute__((vector_size(4 * L)));
    typedef std::uint8_t TBytes __attribute__((vector_size(L)));
    static_assert(L >= Moves && L <= 16); // a shuffle reads 3 or 4 bits of a code
    // What a person adds to its cell's count, from its state letter: the letters' low
    // bits tell the three apart (g 7, d 4, b 2, n 6 in three bits; n 14 in four), so one
    // shuffle of the three words by the state word picks it, whatever the bytes after
    // the letter hold. (A person's state is always one of the four letters.)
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
    // Each move's change as a word, X's in the low half and Y's in the high, each as
    // 16 bits: a move is one addition of halves. And each move's plane among the flows.
    constexpr V ChangeOfCode = MakeVec<L>([](std::size_t c) {
        const auto half = [](int change) {
            return std::uint32_t{static_cast<std::uint16_t>(change)};
        };
        return c < Moves ? half(MoveDX[c]) | half(MoveDY[c]) << 16 : 0u;
    });
    constexpr V PlaneOfCode = MakeVec<L>([](std::size_t c) {
        return c < Moves ? static_cast<std::uint32_t>(FlowSlot(static_cast<std::uint32_t>(c), 0))
                         : 0u;
    });

    // The rules in one register, all nine or the first eight, and the ninth apart.
    V rules{};
    std::memcpy(&rules, RuleWords.data(), std::min(sizeof rules, sizeof RuleWords));
    V lastRule = V{} + RuleWords[walk::MoveRules.size() - 1];
    // The constants of the loop, hidden from the compiler: it would otherwise make each
    // anew from an immediate, three instructions every group, rather than keep it in a
    // register or read it from the stack.
    TBorderConstants borders{TVec<8>{} + ((FieldSize - 1) * 0x10001u), TVec<8>{} + 0x10001u,
                             TVec<8>{} + 0x10003u};
    asm("" : "+x"(borders.High), "+x"(borders.One), "+x"(borders.Weights));
    V zeros{}, changes = ChangeOfCode, adds = AddOfLetter, planes = PlaneOfCode;
    if constexpr (sizeof(V) == 64 && std::is_same_v<Isa, TAvx2>) // no register that wide
        asm("" : "+m"(zeros), "+m"(lastRule), "+m"(changes), "+m"(adds), "+m"(planes));
    else
        asm("" : "+x"(zeros), "+x"(lastRule), "+x"(changes), "+x"(adds), "+x"(planes));

    const std::size_t groups = std::min({end - first, numbers.size(), WalkedAtOnce}) / L;
    // The counts one person at a time, as persons of a group may share a cell, read back
    // from memory (lifting them out of the lanes would take more instructions), and
    // CountLag groups later: an addition reading its word right after the group's
    // vector store waits some ten cycles for the store to be passed on to it (a scalar
    // store's is all but free), which held up the groups behind it. Counted amid the
    // walk of later groups, the additions' stores go while the vector work goes on.
    const auto CountGroup = [&](std::size_t d) {
        asm("" : "+m"(crowd.NotedAt), "+m"(crowd.NotedAdd)); // from memory, not the lanes
#pragma GCC unroll 16
        for (std::size_t k = 0; k < L; ++k) {
            if constexpr (ByCell)
                ++crowd.Flows[crowd.NotedAt[d * L + k]];
            else
                crowd.Counts[crowd.NotedAt[d * L + k]] += crowd.NotedAdd[d * L + k];
        }
    };
    std::size_t g = 0;
    for (; g < groups; ++g) {
        V number;
        std::memcpy(&number, numbers.data() + g * L, sizeof number);
        if (HoldsZero(Isa{}, number, zeros)) [[unlikely]]
            break;
        const std::size_t k0 = first + g * L;
        V xy;
        std::memcpy(&xy, &crowd.Position[k0], sizeof xy);

        V corner;
        const V index = RuleIndex(Isa{}, xy, borders, corner);
        V rule = __builtin_shuffle(rules, index);
        if constexpr (L < walk::MoveRules.size()) {
            // Eight lanes pick from the first eight rules (an index counts modulo the
            // lanes); the ninth, the corner X = Y = 59, is put in where both are high.
            rule = Where(corner, lastRule, rule);
        }
        const V choices = rule >> ChoicesShift;

        // Lemire's draw: the high half of number * choices.
        const V r = HighHalf(Isa{}, number, choices);

        // The move's code in the low bits, which are all a shuffle of L lanes reads.
        const V move = rule >> (4 * r);
        const V before = xy;
        xy = reinterpret_cast<V>(reinterpret_cast<THalves>(xy) +
                                 reinterpret_cast<THalves>(__builtin_shuffle(changes, move)));
        std::memcpy(&crowd.Position[k0], &xy, sizeof xy);

        // Where each person is counted, and by the persons' own states what it adds
        // there, counted below.
        if constexpr (ByCell) {
            const V at = __builtin_shuffle(planes, move) + CellOf(Isa{}, before);
            std::memcpy(&crowd.NotedAt[g * L], &at, sizeof at);
        } else {
            TBytes letters;
            std::memcpy(&letters, &crowd.PersonState[k0], sizeof letters);
            const V add = __builtin_shuffle(adds, __builtin_convertvector(letters, V));
            const V at = CellOf(Isa{}, xy);
            std::memcpy(&crowd.NotedAt[g * L], &at, sizeof at);
            std::memcpy(&crowd.NotedAdd[g * L], &add, sizeof add);
        }

        if (g >= CountLag)
            CountGroup(g - CountLag);
    }
    for (std::size_t d = g >= CountLag ? g - CountLag : 0; d < g; ++d)
        CountGroup(d);
    return g * L;
}

// The group walk as AVX2 and AVX-512 give it, each compiled for its processors.
template <std::size_t L, class Isa>
[[gnu::always_inline]] inline std::size_t WalkGroupsOf(TCrowd& crowd, std::size_t first,
                                                       std::size_t end,
                                                       std::span<const std::uint32_t> numbers)
{
    return crowd.StatesByCell ? WalkGroups<L, Isa, true>(crowd, first, end, numbers)
                              : WalkGroups<L, Isa, false>(crowd, first, end, numbers);
}
__attribute__((target("avx2"))) std::size_t
WalkEight(TCrowd& crowd, std::size_t first, std::size_t end, std::span<const std::uint32_t> numbers)
{
    return WalkGroupsOf<8, TAvx2>(crowd, first, end, numbers);
}
__attribute__((target("arch=x86-64-v4"))) std::size_t
WalkSixteen(TCrowd& crowd, std::size_t first, std::size_t end,
            std::span<const std::uint32_t> numbers)
{
    return WalkGroupsOf<16, TAvx512>(crowd, first, end, numbers);
}
__attribute__((target("avx2"))) std::size_t
WalkSixteenWithAvx2(TCrowd& crowd, std::size_t first, std::size_t end,
                    std::span<const std::uint32_t> numbers)
{
    return WalkGroupsOf<16, TAvx2>(crowd, first, end, numbers);
}

#pragma GCC diagnostic pop

#endif // ZIRPAX_WALK_GROUPS

// Lemire's draw as the generator gives it, but from the numbers shown; a 0, whose draw
// may need a second try, is left to the generator.
std::size_t WalkPlain(TCrowd& crowd, std::size_t first, std::size_t end,
                      std::span<const std::uint32_t> numbers)
{
    const std::size_t count = std::min(end - first, numbers.size());
    std::size_t i = 0;
    for (; i < count && numbers[i] != 0; ++i) {
        const std::size_t k = first + i;
        const std::size_t rule = RuleOf(crowd.Position[k]);
        const auto r = static_cast<std::uint32_t>(
            (std::uint64_t{numbers[i]} * walk::MoveRules[rule].Choices) >> 32);
        MoveAndCount(crowd, k, end, rule, r);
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

std::size_t LookUpAndWalk(TCrowd& crowd, std::size_t first, std::size_t end,
                          std::span<const std::uint32_t> numbers);

// The version the step walks with. At first a stand-in that looks it up, puts it here
// and walks with it; from then on a call goes straight to it, with no check and no
// registers saved for one. Atomic, as the batch tool's threads may make their first
// calls at once (all put the same version here).
constinit std::atomic<TBlockWalk*> Picked{LookUpAndWalk};

std::size_t LookUpAndWalk(TCrowd& crowd, std::size_t first, std::size_t end,
                          std::span<const std::uint32_t> numbers)
{
    TBlockWalk* const walk =
        std::ranges::find_if(WalkVersions, [](const TWalkVersion& v) { return v.Runs(); })->Walk;
    Picked.store(walk, std::memory_order_relaxed);
    return walk(crowd, first, end, numbers);
}

} // namespace

void PickWalkVersion(const TWalkVersion& version)
{
    Picked.store(version.Walk, std::memory_order_relaxed);
}

std::size_t WalkFromBlock(TCrowd& crowd, std::size_t first, std::size_t end,
                          std::span<const std::uint32_t> numbers)
{
    return Picked.load(std::memory_order_relaxed)(crowd, first, end, numbers);
}

} // namespace zirpax::fused
