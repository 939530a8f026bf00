#include "runtime/Random.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using zirpax::TClockRandom;
using zirpax::TPcg32;

TEST(Pcg32, SameSeedGivesSameSequenceOtherSeedAnother)
{
    TPcg32 a(123), b(123), c(124);
    std::vector<std::uint32_t> sa, sb, sc;
    for (int i = 0; i < 100; ++i) {
        sa.push_back(a.Next());
        sb.push_back(b.Next());
        sc.push_back(c.Next());
    }
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);
}

// PCG32 one number at a time, as O'Neill's reference gives it, seeded as TPcg32 seeds.
class ReferencePcg32
{
public:
    explicit ReferencePcg32(std::uint64_t seed)
    {
        Increment = (zirpax::Mix64(seed ^ 0xDA3E39CB94B95BDBu) << 1) | 1u;
        State = 0;
        Next();
        State += zirpax::Mix64(seed);
        Next();
    }

    std::uint32_t Next()
    {
        const std::uint64_t old = State;
        State = old * 6364136223846793005u + Increment;
        const auto xorShifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
        const auto rotation = static_cast<std::uint32_t>(old >> 59);
        return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
    }

private:
    std::uint64_t State;
    std::uint64_t Increment;
};

// The block refill must give the very sequence of the one-at-a-time generator, across
// block ends, after a re-seed in the middle of a block, and for any seed: the batch
// tool's results for a seed depend on it.
TEST(Pcg32, BlocksGiveThePlainSequence)
{
    for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xFFFFFFFFFFFFFFFFull, 0x123456789ABCDEFull}) {
        SCOPED_TRACE(seed);
        TPcg32 blocks(seed);
        ReferencePcg32 plain(seed);
        for (std::size_t i = 0; i < 5 * TPcg32::BlockSize + 3; ++i)
            ASSERT_EQ(blocks.Next(), plain.Next()) << "number " << i;

        blocks.Seed(seed + 1);
        ReferencePcg32 again(seed + 1);
        for (std::size_t i = 0; i < 2 * TPcg32::BlockSize + 1; ++i)
            ASSERT_EQ(blocks.Next(), again.Next()) << "number " << i << " after re-seeding";
    }
}

// A caller that takes several numbers at once sees the same sequence: Ahead() shows the
// next numbers (refilling an empty block), Take(k) uses k of them, and Next goes on after.
TEST(Pcg32, TakingSeveralAtOnceKeepsThePlainSequence)
{
    TPcg32 blocks(9);
    ReferencePcg32 plain(9);
    for (std::size_t k : {0u, 1u, 7u, 8u, 16u, 64u, 3u, 61u, 64u, 5u}) {
        SCOPED_TRACE(k);
        const std::span<const std::uint32_t> ahead = blocks.Ahead();
        ASSERT_FALSE(ahead.empty());
        const std::size_t used = std::min(k, ahead.size());
        for (std::size_t i = 0; i < used; ++i)
            ASSERT_EQ(ahead[i], plain.Next()) << "number " << i << " shown";
        blocks.Take(used);
        ASSERT_EQ(blocks.Next(), plain.Next()) << "the number after those taken";
    }
}

// Lemire's bounded draw on the plain sequence, with its second tries; bounds just above
// 2^31 need one about every other draw, so the rare path is exercised as well.
TEST(Pcg32, BoundedDrawsTakeTheirNumbersInOrder)
{
    TPcg32 blocks(77);
    ReferencePcg32 plain(77);
    const auto lemire = [&](std::uint32_t n) {
        std::uint64_t m = std::uint64_t{plain.Next()} * n;
        const std::uint32_t threshold = n == 0 ? 0 : (0u - n) % n;
        while (static_cast<std::uint32_t>(m) < threshold)
            m = std::uint64_t{plain.Next()} * n;
        return static_cast<std::uint32_t>(m >> 32);
    };
    for (std::uint32_t n : {3u, 4u, 5u, 60u, 0x80000001u, 0xFFFFFFFFu, 0u, 1u})
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(blocks.Random(n), lemire(n)) << "n = " << n << ", draw " << i;
}

TEST(Pcg32, RandomStaysBelowItsBound)
{
    TPcg32 random(5);
    for (std::uint32_t n : {1u, 2u, 3u, 4u, 5u, 60u, 1000u, 0x80000001u, 0xFFFFFFFFu})
        for (int i = 0; i < 2000; ++i)
            ASSERT_LT(random.Random(n), n) << "n = " << n;
    EXPECT_EQ(random.Random(0), 0u);
}

// Fixed seeds make these figures the same on every run, so the bounds cannot flake;
// they are loose enough for any sound generator and tight enough to catch modulo bias
// at a large bound or a stuck bit.
TEST(Pcg32, DrawsAreUniform)
{
    for (std::uint32_t n : {3u, 4u, 5u, 60u}) {
        TPcg32 random(99 + n);
        std::vector<long> counts(n);
        const long draws = 60000;
        for (long i = 0; i < draws; ++i)
            ++counts[random.Random(n)];
        const double expected = double(draws) / n;
        double chi = 0;
        for (long c : counts)
            chi += (c - expected) * (c - expected) / expected;
        // The 99.9 % points for 2, 3, 4 and 59 degrees of freedom are below 14, 17, 19, 98.
        const double limit = n == 60 ? 98.0 : 19.0;
        EXPECT_LT(chi, limit) << "n = " << n;
    }
}

TEST(Pcg32, LargeBoundHasNoModuloBias)
{
    // With n = 3 * 2^30, a plain "Next() % n" would give the lowest third of the range
    // twice the weight of the rest.
    const std::uint32_t n = 3u << 30;
    TPcg32 random(17);
    long low = 0;
    const long draws = 300000;
    for (long i = 0; i < draws; ++i)
        low += random.Random(n) < n / 3 ? 1 : 0;
    EXPECT_NEAR(double(low) / draws, 1.0 / 3.0, 0.01);
}

// Re-seeds come faster than the clock ticks during a step; each must still start a
// sequence of its own.
TEST(ClockRandom, ReseedsInQuickSuccessionGiveDifferentSequences)
{
    TClockRandom random;
    std::set<std::vector<std::uint32_t>> sequences;
    for (int i = 0; i < 1000; ++i) {
        random.Randomize();
        std::vector<std::uint32_t> s;
        for (int j = 0; j < 4; ++j)
            s.push_back(random.Next());
        sequences.insert(s);
    }
    EXPECT_EQ(sequences.size(), 1000u);
}

TEST(ClockRandom, TwoGeneratorsDoNotRepeatEachOther)
{
    TClockRandom a, b;
    a.Randomize();
    b.Randomize();
    std::vector<std::uint32_t> sa, sb;
    for (int i = 0; i < 8; ++i) {
        sa.push_back(a.Next());
        sb.push_back(b.Next());
    }
    EXPECT_NE(sa, sb);
}

// A clock of the caller's replaces the time of day: the same readings give the same
// sequences, and every re-seed reads it once.
TEST(ClockRandom, ReseedsFromTheClockItIsGiven)
{
    int readings = 0;
    const auto clock = [&readings] {
        ++readings;
        return std::uint64_t{123456789};
    };
    TClockRandom a(clock), b(clock);
    std::vector<std::uint32_t> sa, sb;
    for (int i = 0; i < 3; ++i) {
        a.Randomize();
        b.Randomize();
        sa.push_back(a.Next());
        sb.push_back(b.Next());
    }
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa[0], sa[1]) << "the count of re-seeds still tells them apart";
    EXPECT_EQ(readings, 6);
}

// R, spreadsheets and JavaScript read the seed column as float64: a seed the tool picks
// must come back as the very number written, or the run cannot be repeated from their
// copy. Clock readings from the epoch, today and the far end of the range.
TEST(SeedFromClock, ComesBackExactlyFromAFloat64Reader)
{
    std::uint64_t ticks = 0;
    const TClockRandom::TClock clock = [&ticks] { return ticks; };
    std::set<std::uint64_t> seeds;
    std::uint64_t highest = 0;
    for (const std::uint64_t start :
         {std::uint64_t{0}, std::uint64_t{1'797'000'000'000'000'000}, ~std::uint64_t{0} - 999}) {
        for (int i = 0; i < 1000; ++i) {
            ticks = start + static_cast<std::uint64_t>(i);
            const std::uint64_t seed = zirpax::SeedFromClock(clock);
            const std::string written = std::to_string(seed);
            std::array<char, 32> read{};
            std::snprintf(read.data(), read.size(), "%.0f", std::strtod(written.c_str(), nullptr));
            ASSERT_EQ(read.data(), written) << "clock " << ticks;
            EXPECT_LE(seed, zirpax::MaxClockSeed);
            seeds.insert(seed);
            highest = std::max(highest, seed);
        }
    }
    // Neighbouring readings still give unrelated seeds over the whole range.
    EXPECT_EQ(seeds.size(), 3000u);
    EXPECT_GT(highest, zirpax::MaxClockSeed / 2);
}
