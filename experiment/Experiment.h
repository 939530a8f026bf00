#pragma once

#include "Starts.h"
#include "StopCondition.h"
#include "simulation/Defaults.h"
#include "simulation/Model.h"
#include "simulation/StartConfiguration.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zirpax::experiment {

// A run is as long as the window's step counter counts.
inline constexpr int MaxSteps = std::numeric_limits<decltype(TSimulation::StepCount)>::max();
inline constexpr std::uint64_t MaxRuns = std::numeric_limits<std::uint32_t>::max();
// An experiment's length when the command line does not say: steps per run, runs of
// each configuration.
inline constexpr int DefaultSteps = 1000;
inline constexpr std::uint64_t DefaultRuns = 100;

// What one run starts from and how long it plays: the window's start values, a number
// of steps, and the conditions that end it sooner. Made for each run, so it owns only
// the start, its own to the worker that plays it; the conditions stay the experiment's.
struct TConfiguration
{
    TStartValues Start{DefaultPersons, DefaultAnton.X, DefaultAnton.Y, DefaultBerta.X,
                       DefaultBerta.Y};
    int Steps = DefaultSteps;
    std::span<const TStopCondition> StopWhen{};

    TCellPosition Anton() const { return {Start.AntonX, Start.AntonY}; }
    TCellPosition Berta() const { return {Start.BertaX, Start.BertaY}; }
};

// Which steps of a run the table keeps: every Every-th, or with Final none, and always
// the last step played, so a stopped run's last row says where and why it stopped.
struct TCadence
{
    int Every = 1;
    bool Final = false;

    bool Keeps(int step, int lastStep) const
    {
        return step == lastStep || (!Final && step % Every == 0);
    }
    bool KeepsAll() const { return Every == 1 && !Final; }

    friend bool operator==(const TCadence&, const TCadence&) = default;
};

// Runs sized to a precision (--runs auto): each configuration plays runs in blocks of
// PrecisionBlock until the 95 % interval of the mean of one outcome is within
// +-Percent % of the mean, or the experiment's Runs, then the maximum, are played.
struct TPrecision
{
    std::size_t Outcome = 0; // an index of OutcomeColumns
    std::uint64_t Percent = 1;

    friend bool operator==(const TPrecision&, const TPrecision&) = default;
};
inline constexpr std::uint64_t PrecisionBlock = 10;
inline constexpr std::uint64_t DefaultMaxRuns = 1000;

// The configurations and their runs. Configuration c plays runs 0..Runs-1, and its run r
// is seeded from (Seed, r) whatever else the experiment holds, so a configuration gives
// the same rows alone or among others, and all points of a design play under common
// random numbers. The experiment's (configuration, run) pairs are numbered c * Runs + r.
struct TExperiment
{
    // A sweep, a design's points made for this experiment's Seed, or points given.
    TStarts Starts;
    // With it, Runs is the most runs a configuration may play and numbers the pairs.
    std::optional<TPrecision> Precision;
    int Steps = DefaultSteps;
    std::uint64_t Runs = DefaultRuns;
    std::uint64_t Seed = 0;
    std::vector<TStopCondition> StopWhen; // any of them ends a run
    TCadence Measure;

    std::uint64_t Configurations() const;
    std::uint64_t Pairs() const { return Configurations() * Runs; }
    // Throws std::logic_error for a design made for another seed than Seed. The
    // configuration sees this experiment's stop conditions, so it lives no longer.
    TConfiguration Configuration(std::uint64_t c) const&;
    TConfiguration Configuration(std::uint64_t c) const&& = delete;
    TAxis Axis() const;

    // The sweep, to set its values; throws std::bad_variant_access for a design.
    TSweep& Sweep() { return std::get<TSweep>(Starts); }
    // The design's points, or none for a sweep.
    const TDesignPoints* Design() const { return std::get_if<TDesignPoints>(&Starts); }
    // The points given one by one (--points), or none.
    const TGivenPoints* GivenPoints() const { return std::get_if<TGivenPoints>(&Starts); }
    // A design's factors in their order (persons, anton, berta); none for a sweep.
    std::vector<sensitivity::TFactor> Factors() const;

    friend bool operator==(const TExperiment&, const TExperiment&) = default;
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

// "X,Y", as options and tables write a cell.
std::string CellText(TCellPosition cell);

// "persons 300, Anton at 1,2, Berta at 3,4", for messages.
std::string DescribeConfiguration(const TConfiguration& c);

} // namespace zirpax::experiment
