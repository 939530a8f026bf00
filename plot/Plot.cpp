#include "Plot.h"

#include "simulation/Model.h"
#include "view/FieldView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <type_traits>
#include <variant>

namespace zirpax::plot {

namespace {

using experiment::TBandPoint;

// The field's own colours for carriers and deniers.
const QColor CarrierRed(*view::StateColour(StateCarrier));
const QColor DenierGreen(*view::StateColour(StateDenier));
const QColor StepBlue(40, 80, 200);

std::vector<TBandSample> Band(const std::vector<TBandPoint>& points, double TBandPoint::*mean,
                              double TBandPoint::*low, double TBandPoint::*high)
{
    std::vector<TBandSample> samples;
    for (const TBandPoint& point : points)
        samples.push_back({static_cast<double>(point.Step), point.*low, point.*mean, point.*high});
    return samples;
}

void Paint(QPainter& p, const TPlotData& plot)
{
    DrawPage(p, plot.Title, plot.Subtitle);
    // One row between the title and the plotting area, so it never hides a curve.
    constexpr double EntryWidth = 180;
    const TLegendEntry legend[] = {
        {CarrierRed, QStringLiteral("carriers, mean"), TLegendEntry::Line},
        {DenierGreen, QStringLiteral("deniers, mean"), TLegendEntry::Line},
        {{}, QString::fromUtf8("10\u201390 % of runs"), TLegendEntry::NeutralBand}};
    DrawLegend(p, 78, (PlotWidth - 3 * EntryWidth) / 2, legend, EntryWidth);

    // Shares of the ordinary persons, shown as percent every 10 %.
    const TPanel panel{.Left = 90,
                       .Top = 100,
                       .Width = PlotWidth - 90.0 - 30,
                       .Height = PlotHeight - 100.0 - 70,
                       .XLow = 0,
                       .XHigh = static_cast<double>(plot.Steps),
                       .YMax = 1,
                       .YTick = 10,
                       .YLabelScale = 100};
    std::vector<TTick> ticks;
    const double step = NiceTickStep(plot.Steps, 10);
    for (double s = 0; s <= plot.Steps + 1e-9; s += step)
        ticks.push_back({s, QString::number(s, 'g', 6)});
    DrawPanel(p, panel, ticks,
              {QStringLiteral("step"), QStringLiteral("share of ordinary persons (%)"), 14});
    if (!plot.Points.empty()) {
        DrawBand(p, panel,
                 Band(plot.Points, &TBandPoint::CarrierMean, &TBandPoint::CarrierLow,
                      &TBandPoint::CarrierHigh),
                 CarrierRed);
        DrawBand(p, panel,
                 Band(plot.Points, &TBandPoint::DenierMean, &TBandPoint::DenierLow,
                      &TBandPoint::DenierHigh),
                 DenierGreen);
    }
}

// A figure of the step reaching Berta as drawn: one that lies among the runs that never
// reached Berta stands on the line of the last step.
double Drawn(const std::optional<double>& step, int steps)
{
    return step.value_or(static_cast<double>(steps));
}

void PaintSweep(QPainter& p, const TSweepPlotData& plot)
{
    DrawPage(p, plot.Title, plot.Subtitle);
    const bool anyLater = std::ranges::any_of(
        plot.Points, [](const TSweepPoint& point) { return !point.StepHigh.has_value(); });
    const TLegendEntry legend[] = {
        {StepBlue, QStringLiteral("median step reaching Berta"), TLegendEntry::Line},
        {StepBlue, QString::fromUtf8("10\u201390 % of runs"), TLegendEntry::Band},
        {StepBlue, QStringLiteral("median later than the last step"), TLegendEntry::Hollow}};
    DrawLegend(p, 78, 95, std::span(legend, anyLater ? 3 : 2), 0);

    double xLow = 0;
    double xHigh = 1;
    double stepMax = 0;
    if (!plot.Points.empty()) {
        xLow = plot.Points.front().X;
        xHigh = plot.Points.back().X;
    }
    for (const TSweepPoint& point : plot.Points)
        for (const std::optional<double>& step : {point.StepLow, point.StepMedian, point.StepHigh})
            stepMax = std::max(stepMax, step ? *step : 0.0);
    // Runs that never reached Berta count as later than the last step: that line shows.
    if (anyLater)
        stepMax = std::max(stepMax, static_cast<double>(plot.Steps));
    const double stepTick = NiceTickStep(std::max(stepMax, 1.0), 5);
    const double stepTop = std::max(stepTick, std::ceil(stepMax / stepTick) * stepTick);
    const double left = 90;
    const double width = PlotWidth - left - 40;
    // Categories stand half a slot in from either edge, so none sits on the frame.
    const double margin = plot.Categories ? 0.5 : 0.0;
    const TPanel steps{left, 100, width, 190, xLow - margin, xHigh + margin, stepTop, stepTick};
    const TPanel shares{left, 345, width, 165, xLow - margin, xHigh + margin, 100, 25};
    // Every point gets its tick; the labels, under the lower panel, thin out when they
    // would collide.
    const std::size_t every = std::max<std::size_t>(1, (plot.Points.size() + 11) / 12);
    std::vector<TTick> bare;
    std::vector<TTick> labelled;
    for (std::size_t i = 0; i < plot.Points.size(); ++i) {
        const TSweepPoint& point = plot.Points[i];
        bare.push_back({point.X, std::nullopt});
        labelled.push_back({point.X, i % every == 0
                                         ? std::optional(QString::fromStdString(point.Label))
                                         : std::nullopt});
    }
    DrawPanel(p, steps, bare, {std::nullopt, QStringLiteral("step reaching Berta"), 13});
    DrawPanel(p, shares, labelled, {std::nullopt, QStringLiteral("%"), 13});
    Text(p, {left + width / 2, PlotHeight - 30}, QString::fromStdString(plot.XLabel), 14,
         TAnchor::Middle);
    if (anyLater) {
        const QPointF from = steps.At(steps.XLow, plot.Steps);
        const QPointF to = steps.At(steps.XHigh, plot.Steps);
        p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
        p.drawLine(from, to);
        Text(p, {to.x() - 4, to.y() - 4}, QStringLiteral("last step"), 11, TAnchor::End);
    }

    // The band and the median over all runs. A sweep of numbers joins them, broken where
    // the median is later than the last step; categories get a bar each.
    std::vector<std::vector<TBandSample>> pieces(1);
    for (const TSweepPoint& point : plot.Points) {
        const TBandSample sample{point.X, Drawn(point.StepLow, plot.Steps),
                                 Drawn(point.StepMedian, plot.Steps),
                                 Drawn(point.StepHigh, plot.Steps)};
        if (plot.Categories) {
            p.setPen(QPen(StepBlue, 2));
            p.drawLine(steps.At(sample.X, sample.Low), steps.At(sample.X, sample.High));
        } else if (point.StepMedian) {
            pieces.back().push_back(sample);
        } else if (!pieces.back().empty()) {
            pieces.emplace_back();
        }
    }
    for (const std::vector<TBandSample>& piece : pieces)
        if (!piece.empty())
            DrawBand(p, steps, piece, StepBlue);
    for (const TSweepPoint& point : plot.Points) {
        const QPointF at = steps.At(point.X, Drawn(point.StepMedian, plot.Steps));
        if (point.StepMedian)
            Dot(p, at, StepBlue);
        else
            HollowDot(p, at, StepBlue);
    }

    // How many runs reached Berta (k of R), and the final shares, in percent.
    const TLegendEntry shareLegend[] = {
        {StepBlue, QStringLiteral("runs reaching Berta"), TLegendEntry::Line},
        {CarrierRed, QStringLiteral("carriers at the end, mean"), TLegendEntry::Line},
        {DenierGreen, QStringLiteral("deniers at the end, mean"), TLegendEntry::Line}};
    DrawLegend(p, 330, 95, shareLegend, 0);
    const auto reached = [](const TSweepPoint& point) {
        return point.Runs > 0 ? static_cast<double>(point.Reached) / point.Runs : 0.0;
    };
    for (const auto& [share, colour] :
         {std::pair<std::function<double(const TSweepPoint&)>, QColor>{reached, StepBlue},
          {&TSweepPoint::CarrierShare, CarrierRed},
          {&TSweepPoint::DenierShare, DenierGreen}}) {
        QPolygonF line;
        for (const TSweepPoint& point : plot.Points)
            line << shares.At(point.X, 100 * share(point));
        if (!plot.Categories)
            Line(p, line, colour, 2);
        for (const QPointF& at : line)
            Dot(p, at, colour);
    }
    // "k/R" over each point where some runs never reached Berta, when the labels fit. Over
    // a point on the y axis it starts there, clear of the axis's tick labels.
    if (plot.Points.size() <= 13)
        for (const TSweepPoint& point : plot.Points)
            if (point.Reached < point.Runs) {
                const QPointF at = shares.At(point.X, 100 * reached(point));
                const bool onAxis = at.x() <= shares.Left;
                Text(p, at + QPointF(onAxis ? 4 : 0, -8),
                     QString::fromStdString(std::to_string(point.Reached) + "/" +
                                            std::to_string(point.Runs)),
                     10, onAxis ? TAnchor::Start : TAnchor::Middle);
            }
}

} // namespace

double NiceTickStep(double range, int wanted)
{
    if (range <= 0 || wanted < 1)
        return 1;
    const double raw = range / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= raw)
            return std::max(factor * power, 1.0);
    return std::max(10.0 * power, 1.0);
}

std::string RenderPlot(const TPlotData& plot, TPlotFormat format)
{
    return RenderPicture([&plot](QPainter& p) { Paint(p, plot); }, format);
}

std::string RenderSweepPlot(const TSweepPlotData& plot, TPlotFormat format)
{
    return RenderPicture([&plot](QPainter& p) { PaintSweep(p, plot); }, format);
}

std::string RenderExperimentPlot(const TExperimentPlot& plot, TPlotFormat format)
{
    return std::visit(
        [format](const auto& data) {
            if constexpr (std::is_same_v<std::decay_t<decltype(data)>, TPlotData>)
                return RenderPlot(data, format);
            else
                return RenderSweepPlot(data, format);
        },
        plot.Data());
}

} // namespace zirpax::plot
