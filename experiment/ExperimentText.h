#pragma once

#include "Experiment.h"
#include "ValueText.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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
    // The persons as typed, each N or FROM:TO:STEP written back without leading zeros.
    std::vector<std::string> PersonsTyped;
    // Of the three, those given a range, which only a design takes.
    std::vector<std::string> Ranged;
    std::optional<sensitivity::TDesign> Design;
    // --points FILE.csv as given, and once read (LoadPoints) the file's configurations.
    std::optional<std::string> PointsPath;
    std::optional<std::vector<TStartValues>> Points;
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
// --design, --points, --shard, --stop-when, --every, --final, --precision and --max-runs.
// --persons,
// --anton and --berta name a configuration's values and may be given again, each value
// adding to the experiment; so may --stop-when, each condition adding to those that end a
// run. --final is a flag and takes no value.
bool IsExperimentOption(std::string_view name);
bool IsRepeatable(std::string_view name);
bool IsFlag(std::string_view name);

// Reads the value of one of the experiment's options into `text`: the first value of
// --persons, --anton or --berta replaces the default. Throws EValueFault.
void ReadExperimentOption(TExperimentText& text, std::string_view name, std::string_view value);

// Reads the configurations of --points FILE.csv: a function of the file's name, throwing
// EValueFault (tables/PointsFile.h reads the file; this library reads no files).
using TPointsReader = std::function<std::vector<TStartValues>(const std::string& path)>;
// Reads them when --points was given; a fault names the option. Throws EExperimentFault.
void LoadPoints(TExperimentText& text, const TPointsReader& read);

// What can be told only once every option is read: a configuration given twice (it
// would be played twice under one name), more pairs than can be counted, a range
// without a design, a design without a range or with a list. Throws EExperimentFault.
void CheckExperiment(const TExperimentText& text);

// What a checked text's configurations start from, before a design's points are made.
std::variant<TSweep, TDesignRanges, TGivenPoints> AskedStarts(const TExperimentText& text);

// Settles what waits for every option and the seed: the experiment's Seed, with --runs
// auto its Runs (the maximum: --max-runs, or DefaultMaxRuns), and its Starts, a
// design's points made here, once, for `seed`.
void FinishExperiment(TExperimentText& text, std::uint64_t seed);

// The options that play this experiment (or shard) again, without outputs or threads,
// in the line's order, each with its value (a flag's empty), a sweep's persons as they
// were typed: {"--seed", "1"}, {"--persons", "100:300:100"}, {"--anton", "0,0"}, ...
using TOptionValues = std::vector<std::pair<std::string, std::string>>;
TOptionValues ExperimentOptions(const TExperiment& e, const std::optional<TShard>& shard);

// Those options as one line, each value a shell word:
// "--seed 1 --steps 60 --runs 4 --persons 100:300:100 --anton 0,0 --berta 30,30".
std::string WriteExperimentLine(const TExperiment& e, const std::optional<TShard>& shard);
// The same line of a checked text under `seed`, before it is finished.
std::string WriteExperimentLine(const TExperimentText& text, std::uint64_t seed);

// Reads such a line back, the seed required, and finishes it; a line with --points reads
// the points with `points`, refused without one. Throws EExperimentFault.
TExperimentText ReadExperimentLine(std::string_view line, const TPointsReader& points = {});

} // namespace zirpax::experiment
