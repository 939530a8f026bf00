#pragma once

#include "StepBands.h"

#include <string>
#include <string_view>
#include <vector>

namespace zirpax::batch {

struct TPlotData
{
    std::string Title;
    std::string Subtitle;
    int Steps = 0;
    std::vector<TBandPoint> Points;
};

inline constexpr int PlotWidth = 960;
inline constexpr int PlotHeight = 600;

enum class TPlotFormat
{
    Unknown,
    Svg,
    Png
};

// Told by the file name's ending, in any case.
TPlotFormat PlotFormatOf(std::string_view path);

// Tick spacing of 1, 2 or 5 times a power of ten giving about `wanted` ticks.
double NiceTickStep(double range, int wanted);

// The mean share of carriers and of deniers over the steps, each with its 10-90 % band,
// axes with ticks and labels, a legend and the title, as the bytes of an SVG or PNG
// file. One painting serves both: Qt's painter onto an SVG generator or an image.
std::string RenderPlot(const TPlotData& plot, TPlotFormat format);

} // namespace zirpax::batch
