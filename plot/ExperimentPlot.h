#pragma once

#include "PlotData.h"
#include "experiment/Experiment.h"
#include "experiment/Statistics.h"
#include "experiment/StepBands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zirpax::plot {

// Why a plot cannot show this experiment, or nothing when it can.
std::optional<std::string> WhyNoPlot(const experiment::TExperiment& e);

// The plot of an experiment, fed as its runs come in order: for one configuration the
// mean shares per step with their band, for a sweep of one input a point per
// configuration.
class TExperimentPlot
{
public:
    // `shard`, when given, is named in the subtitle. `e` outlives the plot.
    TExperimentPlot(const experiment::TExperiment& e, std::optional<experiment::TShard> shard);

    // Whether Add needs every run's steps (one configuration) or only the statistics
    // of each configuration (a sweep).
    bool WantsRuns() const { return Bands.has_value(); }
    void AddRun(std::span<const experiment::TStepCounts> steps) { Bands->Add(steps); }
    void AddConfiguration(std::uint64_t index, const experiment::TOutcomeStatistics& statistics);

    // The chart's data, which the drawing in Plot.h turns into a picture.
    std::variant<TPlotData, TSweepPlotData> Data() const;

private:
    std::string Title() const;
    std::string Subtitle() const;

    const experiment::TExperiment& Experiment;
    std::optional<experiment::TShard> Shard;
    std::optional<experiment::TStepBands> Bands; // one configuration
    std::vector<TSweepPoint> Points;             // a sweep
};

} // namespace zirpax::plot
