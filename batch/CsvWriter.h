#pragma once

#include "Experiment.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zirpax::batch {

inline constexpr std::string_view CsvHeader =
    "seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,carriers,deniers,passive,untouched,"
    "berta_reached\n";

// The columns before the step: "seed,persons,anton_x,anton_y,berta_x,berta_y,run,".
std::string CsvRunPrefix(const TExperiment& e, std::uint64_t run);

// Appends one row per step (steps numbered from 1) of run `run` of configuration `e`.
void AppendCsvRows(std::string& out, const TExperiment& e, std::uint64_t run,
                   std::span<const TStepCounts> steps);

} // namespace zirpax::batch
