#pragma once

#include "experiment/Runner.h"
#include "experiment/Statistics.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zirpax::tables {

// What merge checks of one run's rows beyond their grammar: what the model keeps in
// every run, where a run may end, and whether a summary's outcome fits the rows.

// The step numbers of one run's rows, and the line of its last.
struct TRunRows
{
    std::vector<int> StepNumbers;
    std::uint64_t LastLine = 0;
};

// What the model keeps in every run, checked against a row and the one before it:
// why the row cannot be, or none.
std::optional<std::string> Impossible(const experiment::TStepCounts& row,
                                      const experiment::TStepCounts* before);

// Throws EMergeError, after `where`, when the run ended where no stop condition holds
// or played on after one held.
void CheckWhereTheRunEnded(const std::string& where, const experiment::TExperiment& e,
                           std::uint64_t pair, const TRunRows& rows,
                           const experiment::TRunResult& result);

// Whether a run's outcomes fit the steps `at` a thinned table kept.
bool FitsKeptRows(const experiment::TRunOutcome& o, const std::vector<int>& at,
                  std::span<const experiment::TStepCounts> steps,
                  std::vector<experiment::TStopCondition> conditions);

} // namespace zirpax::tables
