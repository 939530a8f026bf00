#pragma once

#include "runtime/Random.h"

#include <cstdint>

namespace zirpax::batch {

// The reproducible generator of one run: every re-seed is derived from the experiment's
// seed, the run number and how many re-seeds the run has made so far, never from the
// clock. The operations re-seed once when scattering and once at the start of every
// walk, so re-seed k of a run is the one before step k: the same (seed, run, step)
// always gives the same numbers, on any thread and in any order of runs.
class TBatchRandom
{
public:
    TBatchRandom(std::uint64_t seed, std::uint64_t run) : ExperimentSeed(seed), Run(run) {}

    void Randomize()
    {
        Generator.Seed(SeedFor(ExperimentSeed, Run, Reseeds));
        ++Reseeds;
    }

    std::uint32_t Random(std::uint32_t n) { return Generator.Random(n); }

    std::uint64_t ReseedCount() const { return Reseeds; }

    // Chained hashing rather than a plain xor, so that (seed, run, step) triples that
    // differ in several places cannot cancel out to the same value.
    static constexpr std::uint64_t SeedFor(std::uint64_t seed, std::uint64_t run,
                                           std::uint64_t step)
    {
        return Mix64(Mix64(Mix64(seed) ^ run) ^ step);
    }

private:
    std::uint64_t ExperimentSeed;
    std::uint64_t Run;
    std::uint64_t Reseeds = 0;
    TPcg32 Generator;
};

} // namespace zirpax::batch
