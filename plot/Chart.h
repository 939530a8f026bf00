#pragma once

#include "PlotData.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>
#include <QString>

// The parts both charts are drawn from: text, lines, a panel with its axis mapping,
// grid lines and ticks, a band, a legend. Each part issues its painter calls in one
// fixed order, so a chart's SVG and PNG bytes follow from its data alone.
namespace zirpax::plot {

inline constexpr int PlotWidth = 960;
inline constexpr int PlotHeight = 600;

// What `paint` draws on a page of PlotWidth x PlotHeight, as the bytes of an SVG or PNG
// file. One painting serves both: Qt's painter onto an SVG generator or an image. The
// program must have started a QGuiApplication first: fonts need one.
std::string RenderPicture(const std::function<void(QPainter&)>& paint, TPlotFormat format);

enum class TAnchor
{
    Start,
    Middle,
    End
};

// `at` is the text's baseline point; `upright` turns it a quarter left (a y label).
void Text(QPainter& p, QPointF at, const QString& text, int size, TAnchor anchor, bool bold = false,
          bool upright = false);
void Line(QPainter& p, const QPolygonF& points, const QColor& colour, double width,
          Qt::PenStyle style = Qt::SolidLine);
void Dot(QPainter& p, QPointF at, const QColor& colour);
// A white dot ringed in the colour: a figure that is not known, only bounded.
void HollowDot(QPainter& p, QPointF at, const QColor& colour);
// The width of `text` in the legend's font.
double LegendTextWidth(QPainter& p, const QString& text);

// A white page with the title and subtitle on top. The title is the user's text (a file
// name may end up in it): plain, never markup.
void DrawPage(QPainter& p, const std::string& title, const std::string& subtitle);

// A rectangle of the page and the data it shows: x from XLow to XHigh, y from 0 to
// YMax. Its y ticks are every YTick in the units of the tick labels, which are
// YLabelScale times the data's (100 for shares shown as percent).
struct TPanel
{
    double Left, Top, Width, Height;
    double XLow, XHigh, YMax;
    double YTick;
    double YLabelScale = 1;

    QPointF At(double x, double y) const
    {
        const double span = XHigh > XLow ? XHigh - XLow : 1.0;
        return {Left + Width * (x - XLow) / span, Top + Height * (1.0 - y / YMax)};
    }
};

// A vertical grid line, labelled or not.
struct TTick
{
    double X;
    std::optional<QString> Label;
};

struct TAxisLabels
{
    std::optional<QString> X; // under the ticks; a chart of two panels puts its own
    QString Y;
    int YSize;
};

// Grid lines and ticks, the axes and their labels.
void DrawPanel(QPainter& p, const TPanel& panel, std::span<const TTick> ticks,
               const TAxisLabels& labels);

// One point of a band: its low and high edge and the line through it.
struct TBandSample
{
    double X, Low, Middle, High;
};

// The band from low to high in the colour's light shade, then the line through the
// middle values.
void DrawBand(QPainter& p, const TPanel& panel, std::span<const TBandSample> samples,
              const QColor& colour);

struct TLegendEntry
{
    enum TSwatch
    {
        Line,        // the colour's line
        Band,        // the colour's band
        NeutralBand, // a grey band standing for every band of the chart
        Hollow,      // the colour's hollow dot
        Dashed       // the colour's dashed line
    };
    QColor Colour;
    QString Label;
    TSwatch Swatch;
};

// One row of entries from `x` on; each takes `entryWidth`, or with 0 its text's width.
void DrawLegend(QPainter& p, double baseline, double x, std::span<const TLegendEntry> entries,
                double entryWidth);
// The width of that row with entryWidth 0, from its first swatch to its last text's end.
double LegendWidth(QPainter& p, std::span<const TLegendEntry> entries);

} // namespace zirpax::plot
