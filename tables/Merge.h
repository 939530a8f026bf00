#pragma once

#include "LineSource.h"
#include "experiment/Runner.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zirpax::tables {

class TTableInput;

// One table as its first line describes it: the experiment and which of its pairs
// [Begin, End) it holds; and the open file, read on from after its header.
struct TTableInfo
{
    std::string Path;
    experiment::TExperiment Experiment;
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
    std::shared_ptr<TTableInput> Input;
    // The summary of the same shard, when given: it brings the runs' outcomes.
    std::shared_ptr<TTableInfo> Summary;
};

// The tables of a merge in the experiment's order, and every file read, for the check
// that no output is one of them.
struct TMergePlan
{
    std::vector<TTableInfo> Tables; // tables without rows left out
    std::vector<std::pair<std::string, struct stat>> Files;
};

// Opens every table once ("-" is standard input, at most once; a pipe, FIFO or
// process substitution is read as it comes, gzip told from its first bytes), reads its
// first three lines and checks that they are tables of one experiment, written by this
// version, that hold each of its pairs exactly once. Summaries among them are paired
// with the table of their shard.
TMergePlan PlanMerge(const std::vector<std::string>& paths);

// Whether the runs' outcomes can be known: the tables keep every step, or each comes
// with its shard's summary.
bool HaveOutcomes(const TMergePlan& plan);

// Reads the rows of the tables in that order, once, checks each one (the run and step
// it must be under the experiment's cadence, a run ending early only where a stop
// condition holds, the summary's row agreeing with the table's rows, whole numbers
// written as the tool writes them, counts that add up, and
// what every run of the model keeps: berta_reached never falls, no deniers before it
// rises, no passive persons after), and hands every run to `consumer`. Stops early,
// between two runs, once `stop` is set. Returns the runs handed on. Reads a run at a
// time, so memory does not grow with the tables. Call it once per plan.
std::uint64_t ReplayTables(const TMergePlan& plan, experiment::TRunConsumer& consumer,
                           const std::atomic<bool>* stop);

} // namespace zirpax::tables
