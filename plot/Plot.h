#pragma once

#include "Chart.h"
#include "experiment/StepBands.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirpax::plot {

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

// Told by the file name's ending, in any case.
TPlotFormat PlotFormatOf(std::string_view path);

// Tick spacing of 1, 2 or 5 times a power of ten giving about `wanted` ticks.
double NiceTickStep(double range, int wanted);

// The mean share of carriers and of deniers over the steps, each with its 10-90 % band,
// axes with ticks and labels, a legend and the title, as the bytes of an SVG or PNG
// file. One painting serves both: Qt's painter onto an SVG generator or an image. The
// program must have started a QGuiApplication first: fonts need one.
std::string RenderPlot(const TPlotData& plot, TPlotFormat format);

// A sweep of one input: above, the median step at which the rumour reached Berta with
// its 10-90 % band over all runs, a figure that lies among the runs that never reached
// Berta drawn on the line of the last step as "later"; below, the share of runs that
// reached Berta and the mean final share of carriers and of deniers; all against the
// input, joined by lines only where the input is a number.
std::string RenderSweepPlot(const TSweepPlotData& plot, TPlotFormat format);

} // namespace zirpax::plot
