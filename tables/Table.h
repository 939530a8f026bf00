#pragma once

#include "experiment/Experiment.h"
#include "experiment/Run.h"

#include <array>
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

// The point, the index of the configuration or design point in the experiment (the c
// of pair c * runs + r): a design may give two points one configuration, and only the
// point keeps them apart.
inline constexpr std::string_view PointColumn = "point";

// The columns that name the point and its configuration, first in the table, the
// summary and the statistics.
inline constexpr std::array<std::string_view, 7> ConfigurationColumnNames{
    PointColumn, "seed", "persons", "anton_x", "anton_y", "berta_x", "berta_y"};

// Those, then the run's, first in the table and the summary.
inline constexpr std::array<std::string_view, 8> RunColumnNames{
    PointColumn, "seed", "persons", "anton_x", "anton_y", "berta_x", "berta_y", "run"};

// The columns of the point: "point,seed,persons,anton_x,anton_y,berta_x,berta_y,".
std::string ConfigurationColumns(std::uint64_t point, std::uint64_t seed, const TConfiguration& c);

// The columns before the step: the point's, then "run,".
std::string RunPrefix(std::uint64_t point, std::uint64_t seed, const TConfiguration& c,
                      std::uint64_t run);

// A row of the per-step table after its run's columns (RunPrefix): the step, numbered
// from 1, and the counts after it.
struct TTableRow
{
    static constexpr std::array<std::string_view, 6> ColumnNames{
        "step", "carriers", "deniers", "passive", "untouched", "berta_reached"};

    std::uint64_t Step = 0;
    TStepCounts Counts;

    // Appends "STEP,CARRIERS,DENIERS,PASSIVE,UNTOUCHED,BERTA_REACHED\n".
    void Write(std::string& out) const;

    enum class TFault
    {
        None,
        NotOurs,     // not six whole numbers written as the tool writes them
        DoesNotAddUp // the counts are not those of `ordinary` persons, or the flag not 0/1
    };
    // Reads the cells after the run's columns, without the line's end; sets Step
    // wherever the cells are ours, Counts only where they also add up.
    static TFault Read(std::string_view cells, std::uint64_t ordinary, TTableRow& row);
};

// The header of the per-step table, the run's columns and the row's.
extern const std::string TableHeader;

// Appends a row for each step (steps numbered from 1) of run `run` of point `point`,
// whose configuration is `c`, that the cadence keeps.
void AppendRows(std::string& out, std::uint64_t point, std::uint64_t seed, const TConfiguration& c,
                std::uint64_t run, std::span<const TStepCounts> steps,
                experiment::TCadence cadence = {});
// The same for an experiment of one configuration, whose point is 0.
void AppendRows(std::string& out, std::uint64_t seed, const TConfiguration& c, std::uint64_t run,
                std::span<const TStepCounts> steps, experiment::TCadence cadence = {});

// A whole number as the tool writes it: digits, no sign, no leading zero.
bool Canonical(std::string_view text, std::uint64_t& value);

// The second line of every table and summary: the version that wrote it, and no clock
// time, so that the same experiment gives the same bytes. merge reads it back.
inline constexpr std::string_view VersionPrefix = "# written by zirpax-batch ";
std::string VersionLine();
// This version, "MAJOR.MINOR.PATCH".
std::string_view Version();
// Why files of `found` are not read by this version, for a message: an older or a later
// version, or text that names none.
std::string OtherVersion(std::string_view found);

// The header's line of `names`, each followed by a comma but the last.
template <std::size_t N> std::string Columns(const std::array<std::string_view, N>& names)
{
    std::string line;
    for (std::string_view name : names)
        line.append(line.empty() ? "" : ",").append(name);
    return line;
}

} // namespace zirpax::tables
