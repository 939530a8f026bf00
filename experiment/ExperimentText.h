#pragma once

#include "Experiment.h"
#include "ValueText.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zirpax::experiment {

// A bad option of an experiment; the message starts with the option's name.
class EExperimentFault : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// --persons, --anton and --berta as typed (the default sweep's values until given), and
// --design: a sweep's lists, or with a design one value or the two ends of a range each,
// told apart once all are read.
struct TStartInputs
{
    std::vector<int> Persons = TSweep{}.Persons;
    std::vector<TCellPosition> Antons = TSweep{}.Antons;
    std::vector<TCellPosition> Bertas = TSweep{}.Bertas;
    // Of the three, those given a range, which only a design takes.
    std::vector<std::string> Ranged;
    std::optional<sensitivity::TDesign> Design;
};

// An experiment as its options name it: the command line's, or the line at the top of
// a table that merge reads back.
struct TExperimentText
{
    // Its Seed is meaningful only when SeedGiven; its Starts and its Runs under --runs
    // auto are set by FinishExperiment, once the seed is known.
    TExperiment Experiment;
    bool SeedGiven = false;
    std::optional<TShard> Shard; // when --shard was given
    // The options read so far, each once however often it was given.
    std::vector<std::string> Given;
    TStartInputs Inputs;
    bool RunsAuto = false;                // --runs auto
    std::optional<std::uint64_t> MaxRuns; // --max-runs
};

// The experiment's options: --seed, --steps, --runs, --persons, --anton, --berta,
// --design, --shard, --stop-when, --every, --final, --precision and --max-runs. --persons,
// --anton and --berta name a configuration's values and may be given again, each value
// adding to the experiment; so may --stop-when, each condition adding to those that end a
// run. --final is a flag and takes no value.
bool IsExperimentOption(std::string_view name);
bool IsRepeatable(std::string_view name);
bool IsFlag(std::string_view name);

// Reads the value of one of the experiment's options into `text`: the first value of
// --persons, --anton or --berta replaces the default. Throws EValueFault.
void ReadExperimentOption(TExperimentText& text, std::string_view name, std::string_view value);

// What can be told only once every option is read: a configuration given twice (it
// would be played twice under one name), more pairs than can be counted, a range
// without a design, a design without a range or with a list. Throws EExperimentFault.
void CheckExperiment(const TExperimentText& text);

// What a checked text's configurations start from, before a design's points are made.
std::variant<TSweep, TDesignRanges> AskedStarts(const TExperimentText& text);

// Settles what waits for every option and the seed: the experiment's Seed, with --runs
// auto its Runs (the maximum: --max-runs, or DefaultMaxRuns), and its Starts, a
// design's points made here, once, for `seed`.
void FinishExperiment(TExperimentText& text, std::uint64_t seed);

// The line that plays this experiment (or shard) again, without outputs or threads:
// "--seed 1 --steps 60 --runs 4 --persons 100 --persons 200 --anton 0,0 --berta 30,30".
std::string WriteExperimentLine(const TExperiment& e, const std::optional<TShard>& shard);
// The same line of a checked text under `seed`, before it is finished.
std::string WriteExperimentLine(const TExperimentText& text, std::uint64_t seed);

// Reads such a line back, the seed required, and finishes it. Throws EExperimentFault.
TExperimentText ReadExperimentLine(std::string_view line);

} // namespace zirpax::experiment
