/*
 * Renders sensitivity indices as comma-separated text in memory, a line per row under the fixed
 * header, with every index, interval bound and noise share formatted by one helper.
 */
#include "Sensitivity.h"

#include "runtime/FixedText.h"

#include <cmath>
#include <cstdio>

namespace zirpax::tables {

namespace {

std::string Number(double value)
{
    if (std::isnan(value))
        return "";
    return FixedText(value, 4);
}

} // namespace

std::string SensitivityTable(std::span<const sensitivity::TSensitivityRow> rows)
{
    std::string text(SensitivityHeader);
    for (const sensitivity::TSensitivityRow& row : rows) {
        const sensitivity::TFactorIndices& i = row.Indices;
        // The ten cells follow SensitivityHeader by position alone, so a change here needs the
        // same change there. A row without a step keeps its comma, "output,,factor", so the later
        // columns stay in place.
        text += row.Output + "," + (row.Step ? std::to_string(*row.Step) : std::string()) + "," +
                row.Factor + "," + Number(i.First.Value) + "," + Number(i.First.Interval.Low) +
                "," + Number(i.First.Interval.High) + "," + Number(i.Total.Value) + "," +
                Number(i.Total.Interval.Low) + "," + Number(i.Total.Interval.High) + "," +
                Number(row.NoiseShare) + "\n";
    }
    return text;
}

} // namespace zirpax::tables
