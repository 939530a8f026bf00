#pragma once

#include "Random.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace zirpax {

// The reproducible generator of one run: every re-seed is derived from the experiment's
// seed, the run number and how many re-seeds the run has made so far, never from the
// clock. The operations re-seed once when scattering and once at the start of every
// walk, so re-seed k of a run is the one before step k: the same (seed, run, step)
// always gives the same numbers, on any thread, in any order of runs, in the batch
// tool and in the window.
class TRunRandom : public TPcg32
{
public:
    TRunRandom(std::uint64_t seed, std::uint64_t run) : ExperimentSeed(seed), RunNumber(run) {}

    void Randomize()
    {
        Seed(SeedFor(ExperimentSeed, RunNumber, Reseeds));
        ++Reseeds;
    }

    std::uint64_t ReseedCount() const { return Reseeds; }
    std::uint64_t Run() const { return RunNumber; }

    // Chained hashing rather than a plain xor, so that (seed, run, step) triples that
    // differ in several places cannot cancel out to the same value.
    static constexpr std::uint64_t SeedFor(std::uint64_t seed, std::uint64_t run,
                                           std::uint64_t step)
    {
        return Mix64(Mix64(Mix64(seed) ^ run) ^ step);
    }

private:
    std::uint64_t ExperimentSeed;
    std::uint64_t RunNumber;
    std::uint64_t Reseeds = 0;
};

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
