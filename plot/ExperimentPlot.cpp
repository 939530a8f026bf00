/*
 * Collects an experiment's figures as they come in and hands them over as data for one of two
 * charts. The constructor settles which: an experiment without an axis gets Bands, fed by AddRun,
 * and other experiments gather a point per AddConfiguration call. Data packs whichever was
 * gathered with the title and subtitle, worded from the experiment and its shard. The class itself
 * turns no experiment away, so WhyNoPlot has to be asked first: a design or a sweep of several
 * inputs would be labelled as a sweep of Berta's cell.
 */
#include "ExperimentPlot.h"

#include <algorithm>

namespace zirpax::plot {

using experiment::TAxis;
using experiment::TConfiguration;

namespace {

// ", until berta or carriers>=90%": what ended runs early, when anything could.
std::string StopText(const experiment::TExperiment& e)
{
    // An empty text marks the first condition, so two of them give ", until A or B". With none the
    // result stays empty and the subtitle gains nothing.
    std::string text;
    for (const experiment::TStopCondition& condition : e.StopWhen)
        text += (text.empty() ? ", until " : " or ") + experiment::StopConditionText(condition);
    return text;
}

} // namespace

std::optional<std::string> WhyNoPlot(const experiment::TExperiment& e)
{
    // The band chart draws every step of runs that all play every step.
    if (e.Axis() == TAxis::None && (!e.StopWhen.empty() || !e.Measure.KeepsAll()))
        return std::string("no plot of one configuration with --stop-when, --every or --final: "
                           "its bands need every step of every run; plot a sweep, or leave "
                           "those out");
    if (e.Axis() == TAxis::Design)
        return std::string("no plot of a design: its points vary several inputs at once; "
                           "leave --plot out and read the summary");
    // What passes here is one configuration that keeps every step, or a sweep of a single input.
    if (e.Axis() != TAxis::Several)
        return std::nullopt;
    return "no plot for a sweep in which more than one of --persons, --anton and --berta "
           "takes several values (" +
           std::to_string(e.Configurations()) +
           " configurations): a plot has one input on its x axis; sweep one of them, or "
           "leave --plot out and plot the summary";
}

TExperimentPlot::TExperimentPlot(const experiment::TExperiment& e,
                                 std::optional<experiment::TShard> shard)
    : Experiment(e), Shard(shard)
{
    // The presence of Bands is what WantsRuns reports and AddRun relies on without checking.
    if (e.Axis() == TAxis::None)
        Bands.emplace(e.Configuration(0).Start.PersonCount, e.Steps);
}

void TExperimentPlot::AddConfiguration(std::uint64_t index,
                                       const experiment::TOutcomeStatistics& statistics)
{
    // One configuration is drawn from its runs' steps, so its statistics add nothing here.
    if (Bands)
        return;
    const TConfiguration c = Experiment.Configuration(index);
    TSweepPoint point;
    switch (Experiment.Axis()) {
    case TAxis::Persons:
        point.X = c.Start.PersonCount;
        point.Label = std::to_string(c.Start.PersonCount);
        break;
    case TAxis::Anton:
        // A cell has two coordinates and no place on a number line, so the configuration's index
        // serves as x.
        point.X = static_cast<double>(index);
        point.Label = experiment::CellText(c.Anton());
        break;
    default:
        point.X = static_cast<double>(index);
        point.Label = experiment::CellText(c.Berta());
        break;
    }
    using S = experiment::TOutcomeStatistics;
    const experiment::THistogram& steps = statistics.Column(S::BertaStep);
    point.Runs = statistics.Runs();
    point.Reached = steps.Count();
    // The quantiles are taken among all runs, not just those that reached Berta: if 4 of 10 did,
    // the median falls among the other 6 and stays empty. Without runs all three stay empty.
    if (point.Runs > 0) {
        point.StepLow = steps.QuantileAmong(0.1, point.Runs);
        point.StepMedian = steps.QuantileAmong(0.5, point.Runs);
        point.StepHigh = steps.QuantileAmong(0.9, point.Runs);
    }
    const int ordinary = OrdinaryCount(c.Start.PersonCount);
    // Turns mean head counts into shares: a mean of 12 among 48 ordinary persons gives 0.25. With
    // no ordinary persons the shares are 0 instead of a division by zero.
    const double scale = ordinary > 0 ? 1.0 / ordinary : 0.0;
    point.CarrierShare = statistics.Column(S::Carriers).Mean() * scale;
    point.DenierShare = statistics.Column(S::Deniers).Mean() * scale;
    Points.push_back(point);
}

std::string TExperimentPlot::Title() const
{
    // A cell in a title reads as a point: "(3, 4)".
    const auto cell = [](TCellPosition at) {
        std::string text(1, '(');
        text.append(std::to_string(at.X)).append(", ").append(std::to_string(at.Y)).append(")");
        return text;
    };
    // The first configuration supplies the inputs that stay fixed; the swept one is left out of
    // the title's figures.
    const TConfiguration first = Experiment.Configuration(0);
    const std::string persons = std::to_string(first.Start.PersonCount);
    switch (Experiment.Axis()) {
    case TAxis::Persons:
        return "Rumour and denial by the number of persons: Anton at " + cell(first.Anton()) +
               ", Berta at " + cell(first.Berta());
    case TAxis::Anton:
        return "Rumour and denial by Anton's start cell: " + persons + " persons, Berta at " +
               cell(first.Berta());
    case TAxis::Berta:
        return "Rumour and denial by Berta's start cell: " + persons + " persons, Anton at " +
               cell(first.Anton());
    default:
        return "Rumour and denial: " + persons + " persons, Anton at " + cell(first.Anton()) +
               ", Berta at " + cell(first.Berta());
    }
}

std::string TExperimentPlot::Subtitle() const
{
    const experiment::TExperiment& e = Experiment;
    const experiment::TShard shard = Shard.value_or(experiment::TShard{});
    const std::uint64_t begin = shard.Begin(e.Pairs());
    const std::uint64_t end = shard.End(e.Pairs());
    const std::string seed = "seed " + std::to_string(e.Seed);
    // An empty range must be caught before `end - 1` is printed: the numbers are unsigned, and 0 -
    // 1 would wrap to a huge one.
    if (e.Axis() == TAxis::None && end == begin)
        return seed + ", no runs (an empty shard)";
    if (e.Axis() == TAxis::None)
        return seed + ", " + std::to_string(end - begin) + " runs (" + std::to_string(begin) +
               ".." + std::to_string(end - 1) + " of " + std::to_string(e.Runs) + ") of " +
               std::to_string(e.Steps) + " steps";
    std::string text = seed + ", " + std::to_string(e.Runs) + " runs of " +
                       std::to_string(e.Steps) + " steps per configuration" + StopText(e);
    if (Shard) {
        text += ", shard " + std::to_string(shard.Index) + "/" + std::to_string(shard.Count);
        text += end == begin
                    ? " (empty)"
                    : " (pairs " + std::to_string(begin) + ".." + std::to_string(end - 1) + ")";
    }
    return text;
}

std::variant<TPlotData, TSweepPlotData> TExperimentPlot::Data() const
{
    if (Bands)
        return TPlotData{Title(), Subtitle(), Experiment.Steps, Bands->Points()};
    // Sorts a copy, leaving Points in order of arrival. The drawing takes the first and last point
    // as the ends of its x axis.
    std::vector<TSweepPoint> points = Points;
    std::ranges::stable_sort(points, {}, &TSweepPoint::X);
    const TAxis axis = Experiment.Axis();
    const char* label = axis == TAxis::Persons ? "persons"
                        : axis == TAxis::Anton ? "Anton's start cell (x,y)"
                                               : "Berta's start cell (x,y)";
    return TSweepPlotData{Title(),          Subtitle(),        label,
                          Experiment.Steps, std::move(points), axis != TAxis::Persons};
}

} // namespace zirpax::plot
