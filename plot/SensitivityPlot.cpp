/*
 * Turns the rows of a sensitivity table into chart data and paints them as a grid of four panels.
 * SensitivityPlotData sorts the rows by share and factor and writes the titles;
 * RenderSensitivityPlot hands Paint to RenderPicture, which supplies the painter and the format.
 * Paint lays out page, legend and panels and calls DrawCurves once per panel. The painting side
 * works from the chart data alone and never goes back to the experiment. NaN marks a step without
 * an index, and the curves break there.
 */
#include "SensitivityPlot.h"

#include "Plot.h"
#include "experiment/ExperimentText.h"
#include "simulation/Model.h"
#include "view/FieldView.h"

#include <algorithm>
#include <cmath>

namespace zirpax::plot {

namespace {

// Anton starts the rumour and Berta the denial: their cells take the field's colours of
// carriers and deniers; the number of persons a neutral blue.
const QColor CarrierRed(*view::StateColour(StateCarrier));
const QColor DenierGreen(*view::StateColour(StateDenier));
const QColor PersonsBlue(40, 80, 200);
const QColor NoiseGrey(110, 110, 110);

struct TFactorLook
{
    QColor Colour;
    QString Label;
};

// The one place that ties a factor's name to its look, so curves and legend agree. A name other
// than anton or berta falls through to the persons' look.
TFactorLook LookOf(const std::string& factor)
{
    if (factor == "anton")
        return {CarrierRed, QStringLiteral("Anton's cell")};
    if (factor == "berta")
        return {DenierGreen, QStringLiteral("Berta's cell")};
    return {PersonsBlue, QStringLiteral("number of persons")};
}

// Callers test for NaN first, as clamping would not turn it into a number.
double Clipped(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// The runs of samples that are all numbers, each clipped to 0..1: an index is drawn
// only where the share varied.
std::vector<std::vector<TBandSample>> Pieces(const std::vector<TBandSample>& samples)
{
    // Starts with one empty run so that back() is valid from the first sample on.
    std::vector<std::vector<TBandSample>> pieces(1);
    for (const TBandSample& s : samples) {
        if (std::isnan(s.Low) || std::isnan(s.Middle) || std::isnan(s.High)) {
            // A gap opens a new run only if the current one holds something, so several NaN in a
            // row make one break. Samples at steps 1 and 2, NaN at 3 and 4, and a sample at 5 give
            // two runs: {1, 2} and {5}.
            if (!pieces.back().empty())
                pieces.emplace_back();
            continue;
        }
        pieces.back().push_back({s.X, Clipped(s.Low), Clipped(s.Middle), Clipped(s.High)});
    }
    // A gap at the end, or no number at all, leaves an empty last run. Without it every run
    // returned has at least one sample, which lets DrawCurves read piece[0] unchecked.
    if (pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

void DrawCurves(QPainter& p, const TPanel& panel, const TShareIndices& share, bool total)
{
    for (const TFactorCurves& factor : share.Factors) {
        const QColor colour = LookOf(factor.Factor).Colour;
        for (const std::vector<TBandSample>& piece : Pieces(total ? factor.Total : factor.First)) {
            // A lone step has no band to spread: its interval as a bar, its index a dot.
            if (piece.size() > 1) {
                DrawBand(p, panel, piece, colour);
            } else {
                Line(p, {panel.At(piece[0].X, piece[0].Low), panel.At(piece[0].X, piece[0].High)},
                     colour, 2);
                Dot(p, panel.At(piece[0].X, piece[0].Middle), colour);
            }
        }
    }
    // The noise line breaks at NaN as the curves do, but empty polylines may arise here; the size
    // test below skips them, and also a lone point, which has no line to draw. It comes after the
    // factors, so the dashes lie on top of the bands.
    std::vector<QPolygonF> noise(1);
    for (const QPointF& point : share.Noise) {
        if (std::isnan(point.y()))
            noise.emplace_back();
        else
            noise.back() << panel.At(point.x(), Clipped(point.y()));
    }
    for (const QPolygonF& line : noise)
        if (line.size() > 1)
            Line(p, line, NoiseGrey, 1.5, Qt::DashLine);
}

void Paint(QPainter& p, const TSensitivityPlotData& plot)
{
    DrawPage(p, plot.Title, plot.Subtitle);
    std::vector<TLegendEntry> legend;
    // The legend takes its factors from the carriers' share alone and stands for all four panels.
    for (const TFactorCurves& factor : plot.Carriers.Factors) {
        const TFactorLook look = LookOf(factor.Factor);
        legend.push_back({look.Colour, look.Label, TLegendEntry::Line});
    }
    legend.push_back({{}, QStringLiteral("95 % interval"), TLegendEntry::NeutralBand});
    legend.push_back(
        {NoiseGrey, QStringLiteral("noise share (the runs' randomness)"), TLegendEntry::Dashed});
    // Centred on the page, but never starting left of 20, however wide the entries get.
    DrawLegend(p, 78, std::max(20.0, (PlotWidth - LegendWidth(p, legend)) / 2), legend, 0);

    // Two columns of panels with room between them for the right column's y labels.
    constexpr double Left = 90, Gap = 80, Width = (PlotWidth - Left - 30 - Gap) / 2;
    // The second row starts at 118 + 180 + 47 = 345 and ends at 525; the row gap has to hold the
    // upper panels' tick labels.
    constexpr double Top = 118, Height = 180, RowGap = 47;
    const double xTick = NiceTickStep(plot.Steps, 5);
    std::vector<TTick> ticks;
    // The small allowance keeps the last tick when repeated adding of a fractional step lands a
    // hair above plot.Steps.
    for (double s = 0; s <= plot.Steps + 1e-9; s += xTick)
        ticks.push_back({s, QString::number(s, 'g', 6)});
    const QString columns[] = {QStringLiteral("first-order index"),
                               QStringLiteral("total-order index")};
    for (int column = 0; column < 2; ++column)
        Text(p, {Left + column * (Width + Gap) + Width / 2, Top - 12}, columns[column], 13,
             TAnchor::Middle, true);
    const std::pair<const TShareIndices*, QString> rows[] = {
        {&plot.Carriers, QStringLiteral("carriers' share")},
        {&plot.Deniers, QStringLiteral("deniers' share")}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            // Every panel has the same scales, steps across and 0..1 upwards, so the four can be
            // compared by eye. The fixed YMax of 1 is why DrawCurves clips its values.
            const TPanel panel{.Left = Left + column * (Width + Gap),
                               .Top = Top + row * (Height + RowGap),
                               .Width = Width,
                               .Height = Height,
                               .XLow = 0,
                               .XHigh = static_cast<double>(plot.Steps),
                               .YMax = 1,
                               .YTick = 0.2};
            // Only the lower row names the x axis, as both rows share it.
            DrawPanel(p, panel, ticks,
                      {row == 1 ? std::optional(QStringLiteral("step")) : std::nullopt,
                       rows[row].second, 13});
            DrawCurves(p, panel, *rows[row].first, column == 1);
        }
}

// "persons 200..5000, Anton's cell 0,0..59,59, Berta's cell 30,30": a range's ends, or
// a fixed input's value.
std::string Ranges(const experiment::TExperiment& e)
{
    // Low alone is printed for an input that is not ranged, so it stands for the fixed value.
    const experiment::TDesignRanges& r = e.Design()->Ranges();
    const auto range = [](const std::string& low, const std::string& high, bool ranged) {
        return ranged ? low + ".." + high : low;
    };
    return "persons " +
           range(std::to_string(r.Persons.Low), std::to_string(r.Persons.High),
                 r.Persons.Ranged()) +
           ", Anton's cell " +
           range(experiment::CellText(r.Anton.Low), experiment::CellText(r.Anton.High),
                 r.Anton.Ranged()) +
           ", Berta's cell " +
           range(experiment::CellText(r.Berta.Low), experiment::CellText(r.Berta.High),
                 r.Berta.Ranged());
}

} // namespace

TSensitivityPlotData SensitivityPlotData(const experiment::TExperiment& e,
                                         std::span<const sensitivity::TSensitivityRow> rows)
{
    TSensitivityPlotData plot;
    const std::size_t n = e.Design() ? e.Design()->Ranges().Design.N : 0;
    plot.Title = "Sobol indices of the shares over " + Ranges(e);
    plot.Subtitle = "seed " + std::to_string(e.Seed) + ", sobol:" + std::to_string(n) + " (" +
                    std::to_string(e.Configurations()) + " points), " + std::to_string(e.Runs) +
                    " runs of " + std::to_string(e.Steps) +
                    " steps per point; indices beyond 0..1 drawn at the edge";
    plot.Steps = e.Steps;
    for (const sensitivity::TSensitivityRow& row : rows) {
        // Rows without a step have no place on the x axis.
        if (!row.Step)
            continue;
        // Any output other than carriers_share is counted as the deniers'.
        TShareIndices& share = row.Output == "carriers_share" ? plot.Carriers : plot.Deniers;
        // Factors keep the order in which the rows first name them, and the legend follows it.
        // insert returns the new element's iterator, so the code below works on old and new
        // factors alike.
        auto factor = std::ranges::find(share.Factors, row.Factor, &TFactorCurves::Factor);
        if (factor == share.Factors.end())
            factor = share.Factors.insert(factor, {row.Factor, {}, {}});
        const double step = *row.Step;
        const sensitivity::TFactorIndices& i = row.Indices;
        factor->First.push_back({step, i.First.Interval.Low, i.First.Value, i.First.Interval.High});
        factor->Total.push_back({step, i.Total.Interval.Low, i.Total.Value, i.Total.Interval.High});
        // The noise share is the share's, the same on every factor's row.
        if (factor == share.Factors.begin())
            share.Noise.emplace_back(step, row.NoiseShare);
    }
    return plot;
}

std::string RenderSensitivityPlot(const TSensitivityPlotData& plot, TPlotFormat format)
{
    return RenderPicture([&plot](QPainter& p) { Paint(p, plot); }, format);
}

} // namespace zirpax::plot
