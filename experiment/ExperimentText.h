#pragma once

#include "Experiment.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zirpax::experiment {

// A value that does not read; the message says why, in lower case, without the
// option's name, which the caller puts in front.
class EValueFault : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A bad option of an experiment; the message starts with the option's name.
class EExperimentFault : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The readers of every structured value, each parsing its text once. All numbers go
// through runtime/Decimal.h: decimal digits only, leading zeros decimal, overflow
// refused.
//
// A whole number in low..high.
std::uint64_t ReadWhole(std::string_view text, std::uint64_t low, std::uint64_t high);
// A number of persons N, or the inclusive range FROM:TO:STEP: FROM, FROM+STEP, ... up
// to TO.
std::vector<int> ReadPersons(std::string_view text);
// A cell X,Y of the field.
TCellPosition ReadCell(std::string_view text);
// For a design: a number of persons N, or the inclusive range FROM:TO, which gives its
// two ends (one value when FROM equals TO).
std::vector<int> ReadPersonsRange(std::string_view text);
// For a design: a cell X,Y, or the rectangle X1,Y1:X2,Y2 of the cells from its low
// corner X1,Y1 to its high corner X2,Y2, which gives the two corners (one cell when they
// are the same).
std::vector<TCellPosition> ReadCellRange(std::string_view text);
// A design KIND:N, lhs or sobol, with N points (lhs) or N base rows (sobol).
sensitivity::TDesign ReadDesign(std::string_view text);
// The text of a design, as ReadDesign reads it.
std::string DesignText(const sensitivity::TDesign& design);
// Part I of K, I counted from 0, as a job array numbers its tasks.
TShard ReadShard(std::string_view text);
// A seed, 0..2^64-1, read as the window reads its own.
std::uint64_t ReadSeed(std::string_view text);

// An experiment as its options name it: the command line's, or the line at the top of
// a table that merge reads back.
struct TExperimentText
{
    TExperiment Experiment; // its Seed is meaningful only when SeedGiven
    bool SeedGiven = false;
    std::optional<TShard> Shard; // when --shard was given
    // The options read so far, each once however often it was given.
    std::vector<std::string> Given;
    // Of --persons, --anton and --berta, those given a range, which only a design takes.
    std::vector<std::string> Ranged;
    bool RunsAuto = false;                // --runs auto
    std::optional<std::uint64_t> MaxRuns; // --max-runs
};

// The experiment's options: --seed, --steps, --runs, --persons, --anton, --berta,
// --design, --shard, --stop-when, --every, --final, --precision and --max-runs. --persons, --anton
// and --berta name a configuration's values and may be given again, each value adding to the
// experiment; so may --stop-when, each condition adding to those that end a run. --final is a flag
// and takes no value.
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

// The line that plays this experiment (or shard) again, without outputs or threads:
// "--seed 1 --steps 60 --runs 4 --persons 100 --persons 200 --anton 0,0 --berta 30,30".
std::string WriteExperimentLine(const TExperiment& e, const std::optional<TShard>& shard);

// What the options leave to be settled once all are read and checked: with --runs auto,
// Runs becomes the maximum (--max-runs, or DefaultMaxRuns); a design's starts are made.
void FinishExperiment(TExperimentText& text);

// An outcome and a precision OUTCOME:P%, P a whole percent 1..100.
TPrecision ReadPrecision(std::string_view text);

// Reads such a line back, the seed required. Throws EExperimentFault.
TExperimentText ReadExperimentLine(std::string_view line);

} // namespace zirpax::experiment
