/*
 * Draws the parts of a chart through a QPainter and turns a painted picture into SVG or PNG bytes.
 * RenderPicture opens the painter on the chosen output and hands it to the caller's function,
 * which calls the drawing functions. DrawPage has to come first there, because its white fill
 * covers whatever was painted before. Panels and bands place their data through the panel's At,
 * while text and legends take pixel positions. Pen, brush and font stay set on the shared painter
 * after a call, so the helpers set what they need before drawing.
 */
#include "Chart.h"

#include <stdexcept>

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPen>
#include <QRectF>
#include <QSvgGenerator>

namespace zirpax::plot {

namespace {

const QColor GridGrey(220, 220, 220);

// Six significant digits hide rounding noise: 3 * 0.1 prints as 0.3. From a million on, the label
// turns to exponent form, 1e+06.
QString TickLabel(double value)
{
    return QString::number(value, 'g', 6);
}

QColor Shade(const QColor& colour)
{
    QColor fill = colour;
    fill.setAlphaF(0.2f);
    return fill;
}

// From an entry's swatch to the next one's: the swatch, its text and a gap.
constexpr double SwatchAndSpace = 38;
constexpr double EntryGap = 28;

QFont Font(int size)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    return font;
}

} // namespace

void Text(QPainter& p, QPointF at, const QString& text, int size, TAnchor anchor, bool bold,
          bool upright)
{
    QFont font = Font(size);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(Qt::black);
    const double width = QFontMetricsF(font, p.device()).horizontalAdvance(text);
    const double shift =
        anchor == TAnchor::Start ? 0 : (anchor == TAnchor::Middle ? width / 2 : width);
    // Saved after the font and pen are set, so restore() undoes only the move and the turn. The
    // shift is applied in turned coordinates and so runs along the text, upright or not.
    p.save();
    p.translate(at);
    if (upright)
        p.rotate(-90);
    p.drawText(QPointF(-shift, 0), text);
    p.restore();
}

void Line(QPainter& p, const QPolygonF& points, const QColor& colour, double width,
          Qt::PenStyle style)
{
    p.setPen(QPen(colour, width, style));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points);
}

void Dot(QPainter& p, QPointF at, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(at, 3, 3);
}

void HollowDot(QPainter& p, QPointF at, const QColor& colour)
{
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(at, 5, 5);
}

// The font size must stay the one DrawLegend writes its labels with, or entries would overlap or
// drift apart.
double LegendTextWidth(QPainter& p, const QString& text)
{
    return QFontMetricsF(Font(12), p.device()).horizontalAdvance(text);
}

void DrawPage(QPainter& p, const std::string& title, const std::string& subtitle)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(0, 0, PlotWidth, PlotHeight), Qt::white);
    Text(p, {PlotWidth / 2.0, 28}, QString::fromStdString(title), 17, TAnchor::Middle, true);
    Text(p, {PlotWidth / 2.0, 50}, QString::fromStdString(subtitle), 13, TAnchor::Middle);
}

void DrawPanel(QPainter& p, const TPanel& panel, std::span<const TTick> ticks,
               const TAxisLabels& labels)
{
    // Counted rather than summed, so that every tick sits on a whole label.
    for (int i = 0; i * panel.YTick <= panel.YMax * panel.YLabelScale + 1e-9; ++i) {
        // The label is in axis units, and dividing by YLabelScale gives the panel's own: with YMax
        // 0.5, scale 100 and YTick 10, label 50 sits at 0.5. YTick must be above zero for the loop
        // to end; its 1e-9 keeps a top tick that rounding puts just over the limit.
        const double label = i * panel.YTick;
        const QPointF left = panel.At(panel.XLow, label / panel.YLabelScale);
        Line(p, {left, QPointF(panel.Left + panel.Width, left.y())}, GridGrey, 1);
        Text(p, left + QPointF(-8, 4), TickLabel(label), 12, TAnchor::End);
    }
    for (const TTick& tick : ticks) {
        const QPointF bottom = panel.At(tick.X, 0);
        Line(p, {QPointF(bottom.x(), panel.Top), bottom}, GridGrey, 1);
        if (tick.Label)
            Text(p, bottom + QPointF(0, 18), *tick.Label, 12, TAnchor::Middle);
    }
    // Drawn after the grid, so the black axes cover the grey lines they meet.
    Line(p,
         {QPointF(panel.Left, panel.Top), QPointF(panel.Left, panel.Top + panel.Height),
          QPointF(panel.Left + panel.Width, panel.Top + panel.Height)},
         Qt::black, 1.5);
    if (labels.X)
        Text(p, {panel.Left + panel.Width / 2, panel.Top + panel.Height + 44}, *labels.X, 14,
             TAnchor::Middle);
    Text(p, {panel.Left - 50, panel.Top + panel.Height / 2}, labels.Y, labels.YSize,
         TAnchor::Middle, false, true);
}

void DrawBand(QPainter& p, const TPanel& panel, std::span<const TBandSample> samples,
              const QColor& colour)
{
    QPolygonF band;
    for (const TBandSample& s : samples)
        band << panel.At(s.X, s.High);
    // Back along the lower edge in reverse, so the outline runs round the band; going forwards
    // again would make it cross itself.
    for (auto s = samples.rbegin(); s != samples.rend(); ++s)
        band << panel.At(s->X, s->Low);
    p.setPen(Qt::NoPen);
    p.setBrush(Shade(colour));
    p.drawPolygon(band);

    QPolygonF line;
    for (const TBandSample& s : samples)
        line << panel.At(s.X, s.Middle);
    Line(p, line, colour, 2);
}

std::string RenderPicture(const std::function<void(QPainter&)>& paint, TPlotFormat format)
{
    if (format == TPlotFormat::Unknown)
        throw std::invalid_argument("a plot is drawn as SVG or PNG");
    if (!QGuiApplication::instance())
        throw std::logic_error("a plot needs the QGuiApplication the program starts");

    // The buffer writes into this array, which therefore has to outlive it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool written = true;
    if (format == TPlotFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(PlotWidth, PlotHeight));
        svg.setViewBox(QRect(0, 0, PlotWidth, PlotHeight));
        // One pixel of the picture is one unit of the SVG: fonts are sized in pixels.
        svg.setResolution(96);
        // No <title>: Qt 6.4 writes it without escaping; the title is drawn as text.
        QPainter painter(&svg);
        paint(painter);
        // Ending the painter completes the SVG text, so it must happen before the bytes are read.
        written = painter.end();
    } else {
        // A new image's pixels are undefined until painted; DrawPage's fill covers them all.
        QImage image(PlotWidth, PlotHeight, QImage::Format_RGB32);
        {
            // The inner scope ends the painting before the image is saved.
            QPainter painter(&image);
            paint(painter);
        }
        written = image.save(&buffer, "PNG");
    }
    if (!written)
        throw std::runtime_error("cannot draw the plot");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void DrawLegend(QPainter& p, double baseline, double x, std::span<const TLegendEntry> entries,
                double entryWidth)
{
    for (const TLegendEntry& entry : entries) {
        const QRectF swatch(x, baseline - 10, 30, 10);
        switch (entry.Swatch) {
        case TLegendEntry::Line:
            Line(p, {QPointF(x, baseline - 4), QPointF(x + 30, baseline - 4)}, entry.Colour, 2);
            break;
        case TLegendEntry::Band:
            p.setPen(Qt::NoPen);
            p.setBrush(Shade(entry.Colour));
            p.drawRect(swatch);
            break;
        case TLegendEntry::Dashed:
            Line(p, {QPointF(x, baseline - 4), QPointF(x + 30, baseline - 4)}, entry.Colour, 1.5,
                 Qt::DashLine);
            break;
        case TLegendEntry::Hollow:
            HollowDot(p, QPointF(x + 15, baseline - 4), entry.Colour);
            break;
        case TLegendEntry::NeutralBand:
            p.setPen(QPen(QColor(150, 150, 150), 1));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(swatch);
            break;
        }
        Text(p, {x + SwatchAndSpace, baseline}, entry.Label, 12, TAnchor::Start);
        // A positive entryWidth sets equal columns; otherwise entries are packed, a 50 pixel label
        // taking 38 + 50 + 28 = 116.
        x += entryWidth > 0 ? entryWidth
                            : SwatchAndSpace + LegendTextWidth(p, entry.Label) + EntryGap;
    }
}

double LegendWidth(QPainter& p, std::span<const TLegendEntry> entries)
{
    // Starting at minus one gap cancels the one after the last entry: labels of 50 and 70 pixels
    // give -28 + 116 + 136 = 224. This matches DrawLegend only when it packs the entries.
    double width = entries.empty() ? 0 : -EntryGap;
    for (const TLegendEntry& entry : entries)
        width += SwatchAndSpace + LegendTextWidth(p, entry.Label) + EntryGap;
    return width;
}

} // namespace zirpax::plot
