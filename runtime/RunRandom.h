#pragma once

#include "Random.h"

#include <cstdint>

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

} // namespace zirpax
