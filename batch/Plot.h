#pragma once

#include "StepBands.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zirpax::batch {

struct TColour
{
    std::uint8_t R = 0, G = 0, B = 0;
};

struct TXY
{
    double X = 0, Y = 0;
};

enum class TAnchor
{
    Start,
    Middle,
    End
};

// The few drawing primitives the plot needs, so that one layout serves both the SVG
// text and the PNG picture. Coordinates in pixels, y downward.
class TCanvas
{
public:
    virtual ~TCanvas() = default;
    virtual void Polyline(std::span<const TXY> points, TColour colour, double width) = 0;
    virtual void Polygon(std::span<const TXY> points, TColour fill, double opacity) = 0;
    virtual void Rectangle(TXY topLeft, TXY size, TColour fill, TColour stroke) = 0;
    // `at` is the text's baseline point; `upright` turns it a quarter left (y axis label).
    virtual void Text(TXY at, std::string_view text, double size, TAnchor anchor, bool bold,
                      bool upright) = 0;
};

struct TPlotData
{
    std::string Title;
    std::string Subtitle;
    int Steps = 0;
    std::vector<TBandPoint> Points;
};

inline constexpr int PlotWidth = 960;
inline constexpr int PlotHeight = 600;

// The mean share of carriers and of deniers over the steps, each with its 10-90 % band,
// axes with ticks and labels, a legend, and the title.
void DrawPlot(const TPlotData& plot, TCanvas& canvas);

// Tick spacing of 1, 2 or 5 times a power of ten giving about `wanted` ticks.
double NiceTickStep(double range, int wanted);

std::string RenderSvg(const TPlotData& plot);

enum class TPlotFormat
{
    Unknown,
    Svg,
    Png
};

// Told by the file name's ending, in any case.
TPlotFormat PlotFormatOf(std::string_view path);

// Whether this build can write PNG pictures (it needs Qt's painter).
bool PngAvailable();
// The plot as the bytes of a PNG file; throws std::runtime_error without Qt.
std::string RenderPng(const TPlotData& plot);

} // namespace zirpax::batch
