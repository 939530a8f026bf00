#pragma once

#include "LineSource.h"
#include "experiment/Runner.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zirpax::tables {

// Reads the rows of run `pair` of `e` from `table`, and with `summary` its row there,
// into `result` (its steps, rows and, from a summary, its outcome), and checks them:
// the run and step each row must be under the experiment's cadence, a run ending early
// only where a stop condition holds, counts that add up and what every run of the model
// keeps, the summary's row agreeing with the table's rows. Throws EMergeError naming
// the line.
void ReadRun(TLineSource& table, TLineSource* summary, const experiment::TExperiment& e,
             std::uint64_t pair, experiment::TRunResult& result);

// "run R of CONFIGURATION", for messages.
std::string PairName(const experiment::TExperiment& e, std::uint64_t pair);
// A line of a file for a message: quoted, escaped and cut after 100 bytes.
std::string Shown(std::string_view line);

} // namespace zirpax::tables
