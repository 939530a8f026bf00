#pragma once

#include "Chart.h"
#include "experiment/Experiment.h"
#include "sensitivity/IndicesOfRuns.h"

#include <span>
#include <string>
#include <vector>

namespace zirpax::plot {

// One factor's indices for one share, a sample per measured step: X the step, Middle
// the index and Low..High its 95 % interval; NaN where the share did not vary.
struct TFactorCurves
{
    std::string Factor; // as the design names it: persons, anton or berta
    std::vector<TBandSample> First;
    std::vector<TBandSample> Total;
};

// The indices of every factor for one share, and the share of its variance that comes
// from the runs' randomness alone, at each measured step (NaN with one run).
struct TShareIndices
{
    std::vector<TFactorCurves> Factors;
    std::vector<QPointF> Noise;
};

struct TSensitivityPlotData
{
    std::string Title;
    std::string Subtitle;
    int Steps = 0;
    TShareIndices Carriers;
    TShareIndices Deniers;
};

// The shares' rows of the sensitivity table (those with a step) as the chart's data, its
// title naming the design's ranges and its subtitle the seed, runs and N.
TSensitivityPlotData SensitivityPlotData(const experiment::TExperiment& e,
                                         std::span<const sensitivity::TSensitivityRow> rows);

// A 2 x 2 grid: carriers' share above, deniers' share below, first-order indices left,
// total-order right; in each panel every factor's index over the steps with its interval
// as a band, and the noise share dashed; values beyond 0..1 are clipped to the panel.
std::string RenderSensitivityPlot(const TSensitivityPlotData& plot, TPlotFormat format);

} // namespace zirpax::plot
