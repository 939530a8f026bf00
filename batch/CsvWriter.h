#pragma once

#include "Experiment.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zirpax::batch {

inline constexpr std::string_view CsvHeader =
    "seed,run,step,carriers,deniers,passive,untouched,berta_reached\n";

// Appends one row per step (steps numbered from 1) of run `run` to `out`.
void AppendCsvRows(std::string& out, std::uint64_t seed, std::uint64_t run,
                   std::span<const TStepCounts> steps);

} // namespace zirpax::batch
