#pragma once

#include "StopCondition.h"
#include "sensitivity/Design.h"
#include "sensitivity/Factors.h"
#include "simulation/Defaults.h"
#include "simulation/Model.h"
#include "simulation/StartConfiguration.h"

#include <cstdint>
#include <limits>
#include <optional>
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
// of steps, and the conditions that end it sooner.
struct TConfiguration
{
    TStartValues Start{DefaultPersons, DefaultAnton.X, DefaultAnton.Y, DefaultBerta.X,
                       DefaultBerta.Y};
    int Steps = DefaultSteps;
    std::vector<TStopCondition> StopWhen{};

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

// Which of the three start inputs takes more than one value in an experiment.
enum class TAxis
{
    None, // one configuration
    Persons,
    Anton,
    Berta,
    Several,
    Design // points of a design over ranges
};

// Every combination of the given values: persons outermost, then Anton's cell, then
// Berta's, each in the order given, so that Berta's cell changes fastest. Configuration
// c plays runs 0..Runs-1, and its run r is seeded from (Seed, r) whatever else the
// experiment holds, so a configuration gives the same rows alone or among others. The
// experiment's (configuration, run) pairs are numbered c * Runs + r.
//
// With a Design, the configurations are instead the design's points over ranges: each of
// Persons, Antons and Bertas then holds one value, a fixed input, or two, the ends of a
// range (the low and the high corner of a rectangle of cells), a factor. Configuration
// c is point c of the design made from the seed, and its run r is seeded from (Seed, r)
// as in a sweep, so all points play under common random numbers.
struct TExperiment
{
    // The window's start values, one configuration.
    TExperiment() : Persons(1, DefaultPersons), Antons(1, DefaultAnton), Bertas(1, DefaultBerta) {}

    std::vector<int> Persons;
    std::vector<TCellPosition> Antons;
    std::vector<TCellPosition> Bertas;
    std::optional<sensitivity::TDesign> Design;
    // With it, Runs is the most runs a configuration may play and numbers the pairs.
    std::optional<TPrecision> Precision;
    int Steps = DefaultSteps;
    std::uint64_t Runs = DefaultRuns;
    std::uint64_t Seed = 0;
    std::vector<TStopCondition> StopWhen; // any of them ends a run
    TCadence Measure;

    std::uint64_t Configurations() const;
    std::uint64_t Pairs() const { return Configurations() * Runs; }
    TConfiguration Configuration(std::uint64_t c) const;
    TAxis Axis() const;

    // A design's factors in their order (persons, anton, berta), those with a range.
    std::vector<sensitivity::TFactor> Factors() const;
    // Every start of a design, made once for the current seed, so that Configuration
    // need not make the design again for every run; without it (or after the seed
    // changed) Configuration makes the design each time, with the same result.
    void PlaceDesign();

    friend bool operator==(const TExperiment& a, const TExperiment& b)
    {
        return a.Persons == b.Persons && a.Antons == b.Antons && a.Bertas == b.Bertas &&
               a.Design.has_value() == b.Design.has_value() &&
               (!a.Design || (a.Design->Kind == b.Design->Kind && a.Design->N == b.Design->N)) &&
               a.Steps == b.Steps && a.Runs == b.Runs && a.Seed == b.Seed &&
               a.StopWhen == b.StopWhen && a.Measure == b.Measure && a.Precision == b.Precision;
    }

private:
    std::vector<TStartValues> DesignStarts;
    std::uint64_t DesignSeed = 0;
};

// The starts of a design's points, from the design's unit points: each coordinate onto
// the whole numbers of its range with sensitivity::UnitToInteger.
std::vector<TStartValues> DesignStarts(const TExperiment& e);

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
