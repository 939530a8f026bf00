#pragma once

#include "Chart.h"
#include "ExperimentPlot.h"
#include "PlotData.h"
#include "experiment/StepBands.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirpax::plot {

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

// The chart of an experiment's plot, whichever of the two its data makes.
std::string RenderExperimentPlot(const TExperimentPlot& plot, TPlotFormat format);

} // namespace zirpax::plot
