#pragma once

#include "runtime/Random.h"
#include "runtime/RunRandom.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace zirpax {

// The window's generator: from the clock, or, given a seed, the runs of that seed in
// turn, so that the k-th start of the program (k = 0, 1, ...) plays run k exactly as
// the batch tool plays it.
//
// The operations get the concrete generator through Use, once per command, so a step
// is the same template code as with either generator alone: no choice per draw.
class TWindowRandom
{
public:
    explicit TWindowRandom(TClockRandom::TClock clock = TClockRandom::SystemClock)
        : Generator(std::in_place_type<TClockRandom>, std::move(clock))
    {
    }

    static TWindowRandom Seeded(std::uint64_t seed) { return TWindowRandom(seed); }

    // The seed, when the runs come from one.
    std::optional<std::uint64_t> RunSeed() const { return Seed; }
    // How many runs have begun.
    std::uint64_t Runs() const { return Begun; }

    // A start is about to scatter the persons: with a seed, the next run from its first
    // re-seed on. Call it only once the start cannot fail any more, so that a refused
    // start leaves the count of runs alone.
    void BeginRun()
    {
        if (Seed)
            Generator.emplace<TRunRandom>(*Seed, Begun);
        ++Begun;
    }

    // Calls f with the generator in use (a TClockRandom& or a TRunRandom&).
    template <class F> decltype(auto) Use(F&& f)
    {
        return std::visit(std::forward<F>(f), Generator);
    }

private:
    explicit TWindowRandom(std::uint64_t seed)
        : Generator(std::in_place_type<TRunRandom>, seed, 0), Seed(seed)
    {
    }

    std::variant<TClockRandom, TRunRandom> Generator;
    std::optional<std::uint64_t> Seed;
    std::uint64_t Begun = 0;
};

} // namespace zirpax
