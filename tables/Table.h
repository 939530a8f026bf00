#pragma once

#include "experiment/Experiment.h"
#include "experiment/Run.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zirpax::tables {

using experiment::TConfiguration;
using experiment::TStepCounts;

// The line at the top of every table and summary: the command line that plays the
// experiment again, which merge reads back.
inline constexpr std::string_view ExperimentPrefix = "# zirpax-batch ";

inline constexpr std::string_view TableHeader =
    "seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,carriers,deniers,passive,untouched,"
    "berta_reached\n";

// The columns that name the configuration, first in both the table and the summary:
// "seed,persons,anton_x,anton_y,berta_x,berta_y,".
std::string ConfigurationColumns(std::uint64_t seed, const TConfiguration& c);

// The columns before the step: the configuration's, then "run,".
std::string RunPrefix(std::uint64_t seed, const TConfiguration& c, std::uint64_t run);

// Appends a row for each step (steps numbered from 1) of run `run` of configuration `c`
// that the cadence keeps.
void AppendRows(std::string& out, std::uint64_t seed, const TConfiguration& c, std::uint64_t run,
                std::span<const TStepCounts> steps, experiment::TCadence cadence = {});

// The second line of every table and summary: the version that wrote it, and no clock
// time, so that the same experiment gives the same bytes. merge reads it back.
inline constexpr std::string_view VersionPrefix = "# written by zirpax-batch ";
std::string VersionLine();

} // namespace zirpax::tables
