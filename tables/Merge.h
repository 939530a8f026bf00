#pragma once

#include "experiment/Runner.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zirpax::tables {

// Tables that are not one whole experiment, or a row that is not one of ours; the
// message names the file, and the line where there is one.
class EMergeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One table as its first line describes it: the experiment and which of its pairs
// [Begin, End) it holds.
struct TTableInfo
{
    std::string Path;
    experiment::TExperiment Experiment;
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
    std::string SummaryPath; // the summary of the same shard, when given
};

// Reads the first three lines of every table (plain or gzip) and checks that they are
// tables of one experiment, written by this version, that hold each of its pairs exactly
// once. Summaries among them are paired with the table of their shard. Gives the tables
// in the experiment's order, tables without rows left out.
std::vector<TTableInfo> PlanMerge(const std::vector<std::string>& paths);

// Whether the runs' outcomes can be known: the tables keep every step, or each comes
// with its shard's summary.
bool HaveOutcomes(const std::vector<TTableInfo>& tables);

// Reads the rows of the tables in that order, checks each one (the run and step it
// must be under the experiment's cadence, whole numbers written as the tool writes
// them, counts that add up, a run ending early only where a stop condition holds, the
// summary's row agreeing with the table's), and hands every run to `consumer`; with none it only
// checks. Stops early, between two runs, once `stop` is set. Returns the runs handed on. Reads a
// run at a time, so memory does not grow with the tables.
std::uint64_t ReplayTables(const std::vector<TTableInfo>& tables,
                           experiment::TRunConsumer* consumer, const std::atomic<bool>* stop);

} // namespace zirpax::tables
