#pragma once

#include "Experiment.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zirpax::batch {

struct TCell
{
    int X = 0;
    int Y = 0;

    friend bool operator==(const TCell&, const TCell&) = default;
};

// Which of the three start inputs takes more than one value in a sweep.
enum class TSweepAxis
{
    None, // one configuration
    Persons,
    Anton,
    Berta,
    Several
};

// An experiment over every combination of the given values: persons outermost, then
// Anton's cell, then Berta's, each in the order given, so that Berta's cell changes
// fastest. Configuration c plays runs 0..Runs-1, and its run r is seeded from (Seed, r)
// whatever else the sweep holds, so a configuration gives the same rows alone or in any
// sweep. The experiment's (configuration, run) pairs are numbered c * Runs + r.
struct TSweep
{
    // The window's start values, one configuration.
    TSweep()
        : Persons(1, DefaultPersons), Antons(1, TCell{DefaultAnton.X, DefaultAnton.Y}),
          Bertas(1, TCell{DefaultBerta.X, DefaultBerta.Y})
    {
    }

    std::vector<int> Persons;
    std::vector<TCell> Antons;
    std::vector<TCell> Bertas;
    int Steps = DefaultSteps;
    std::uint64_t Runs = DefaultRuns;
    std::uint64_t Seed = 0;

    std::uint64_t Configurations() const
    {
        return std::uint64_t{Persons.size()} * Antons.size() * Bertas.size();
    }
    std::uint64_t Pairs() const { return Configurations() * Runs; }
    // Configuration c, with the seed and steps: what one run needs.
    TExperiment Configuration(std::uint64_t c) const;
    TSweepAxis Axis() const;

    friend bool operator==(const TSweep&, const TSweep&) = default;
};

// Part I of K (I from 0) of an experiment: K near-equal contiguous ranges of its pairs.
struct TShard
{
    std::uint64_t Index = 0;
    std::uint64_t Count = 1;

    // The pairs [Begin, End) of this part of `pairs` in all; the first pairs % Count
    // parts take one pair more than the others.
    std::uint64_t Begin(std::uint64_t pairs) const;
    std::uint64_t End(std::uint64_t pairs) const;

    friend bool operator==(const TShard&, const TShard&) = default;
};

// The command line that plays this experiment (or shard), without outputs or threads:
// "--seed 1 --steps 60 --runs 4 --persons 100 --persons 200 --anton 0,0 --berta 30,30".
// Written at the top of every table, which merge reads back.
std::string ExperimentArguments(const TSweep& sweep, const TShard& shard, bool withShard);

// "persons 300, Anton at 1,2, Berta at 3,4", for messages.
std::string DescribeConfiguration(const TExperiment& e);

} // namespace zirpax::batch
