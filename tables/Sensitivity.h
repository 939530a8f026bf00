#pragma once

#include "sensitivity/IndicesOfRuns.h"

#include <span>
#include <string>
#include <string_view>

namespace zirpax::tables {

inline constexpr std::string_view SensitivityHeader =
    "output,step,factor,first,first_low,first_high,total,total_low,total_high,noise_share\n";

// The table of a design's sensitivity indices: the header and a line per row, every
// figure with four decimals, an empty cell for NaN.
std::string SensitivityTable(std::span<const sensitivity::TSensitivityRow> rows);

} // namespace zirpax::tables
