#include "app/WindowRandom.h"

#include "tests/runtime/Draws.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using zirpax::TClockRandom;
using zirpax::TRunRandom;
using zirpax::TWindowRandom;

namespace {

// The draws of the generator the window has in use.
std::vector<std::uint32_t> Draws(TWindowRandom& random, int count)
{
    return random.Use([count](auto& r) { return ::Draws(r, count); });
}

void Randomize(TWindowRandom& random)
{
    random.Use([](auto& r) { r.Randomize(); });
}

} // namespace

// With a seed, the k-th run begun draws what run k of the seed draws from its first
// re-seed on, however many numbers and re-seeds the runs before it used.
TEST(WindowRandom, WithASeedTheKthRunBegunIsRunK)
{
    TWindowRandom window = TWindowRandom::Seeded(42);
    EXPECT_EQ(window.RunSeed(), std::optional<std::uint64_t>(42));
    const int reseedsOfRun[] = {1, 4, 0, 2};
    for (std::uint64_t k = 0; k < std::size(reseedsOfRun); ++k) {
        SCOPED_TRACE(k);
        window.BeginRun();
        EXPECT_EQ(window.Runs(), k + 1);
        TRunRandom batch(42, k);
        for (int r = 0; r < reseedsOfRun[k]; ++r) {
            Randomize(window);
            batch.Randomize();
            EXPECT_EQ(Draws(window, 30 + 1000 * r), Draws(batch, 30 + 1000 * r));
        }
    }
}

// Without a seed the window's generator is the clock's, re-seed for re-seed.
TEST(WindowRandom, WithoutASeedItIsTheClocksGenerator)
{
    std::uint64_t windowTicks = 100;
    std::uint64_t clockTicks = 100;
    TWindowRandom window([&windowTicks] { return windowTicks += 7; });
    TClockRandom clock([&clockTicks] { return clockTicks += 7; });
    EXPECT_FALSE(window.RunSeed());
    for (int start = 0; start < 3; ++start) {
        window.BeginRun();
        for (int step = 0; step < 3; ++step) {
            Randomize(window);
            clock.Randomize();
            EXPECT_EQ(Draws(window, 40), Draws(clock, 40));
        }
    }
    EXPECT_EQ(windowTicks, clockTicks);
    EXPECT_EQ(window.Runs(), 3u);
}
