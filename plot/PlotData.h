#pragma once

#include "experiment/StepBands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The charts' data, free of Qt: the batch tool gathers it run by run and only the
// drawing, loaded when a picture is asked for, needs Qt.
namespace zirpax::plot {

enum class TPlotFormat
{
    Unknown,
    Svg,
    Png
};

// Told by the file name's ending, in any case.
TPlotFormat PlotFormatOf(std::string_view path);

struct TPlotData
{
    std::string Title;
    std::string Subtitle;
    int Steps = 0;
    std::vector<experiment::TBandPoint> Points;
};

// One configuration of a sweep: where it stands on the x axis, the first step at which
// the rumour reached Berta over all its runs, a run that never did counting as later
// than the last step, and the final shares.
struct TSweepPoint
{
    double X = 0;
    std::string Label; // the tick's text
    std::uint64_t Runs = 0;
    std::uint64_t Reached = 0; // runs in which the rumour reached Berta
    // p10, median and p90; none where it lies among the runs that never reached Berta.
    std::optional<double> StepLow, StepMedian, StepHigh;
    double CarrierShare = 0, DenierShare = 0; // means, of the ordinary persons
};

struct TSweepPlotData
{
    std::string Title;
    std::string Subtitle;
    std::string XLabel;
    int Steps = 0;
    std::vector<TSweepPoint> Points;
    // Start cells: each point stands alone, no line joins it to the next.
    bool Categories = false;
};

} // namespace zirpax::plot
