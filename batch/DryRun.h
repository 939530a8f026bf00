#pragma once

#include "Options.h"
#include "Outputs.h"
#include "experiment/Experiment.h"
#include "tables/KeptRuns.h"
#include "tables/Merge.h"

#include <optional>
#include <string>
#include <vector>

namespace zirpax::batch {

// The plan of a dry run, one line each: what a real run with these options would play
// and write, every check passed.
//
// What is played: the experiment (its line only with a seed known), its configurations,
// pairs and shard, and whether a plot and sensitivity indices are possible.
std::vector<std::string> ExperimentPlan(const experiment::TExperiment& e, bool seedKnown,
                                        const std::optional<experiment::TShard>& shard);
// A play's plan: the experiment, the threads, the kept runs, the outputs and the movie.
std::vector<std::string> PlayPlan(const TBatchOptions& o, bool seedKnown,
                                  const tables::TKeptRuns* kept, const TOutputs& outputs);
// A merge's plan: the experiment, its tables and the outputs.
std::vector<std::string> MergePlan(const tables::TMergePlan& tables, const TOutputs& outputs);

// How long the play would take: a few steps of the first configuration are played and
// timed, and the time scaled to the whole play on its threads; none when interrupted.
// Not part of the plan, whose bytes are the same on every machine.
inline constexpr int CalibrationSteps = 100;
inline constexpr std::uint64_t CalibrationRuns = 4;
std::optional<std::string> EstimateTime(const TBatchOptions& o);

// The experiment file (--config) that plays the experiment of `o` again: its options,
// a sweep's ranges as they were typed, without the shard, threads or outputs; the seed
// only when known. Throws EOptionError for a value the file cannot hold.
std::string ExperimentFileText(const TBatchOptions& o, bool seedKnown);
// Writes it to --write-config's file, in place only once complete; none, or the exit
// code of a failure, said on standard error.
std::optional<int> WriteExperimentFile(const TBatchOptions& o, bool seedKnown);

// Writes the plan to standard output; the exit code.
int PrintPlan(const std::vector<std::string>& lines);

} // namespace zirpax::batch
