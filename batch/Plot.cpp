/*
 * Draws two charts, shares over the steps and the results of a sweep, and returns each as the
 * bytes of an SVG or PNG file. RenderPlot and RenderSweepPlot wrap their painting routine in a
 * callable and hand it to Render, which sets up Qt, chooses an SVG generator or an image as the
 * paint device and collects the bytes in memory. The painting routines work on one page of
 * PlotWidth by PlotHeight units and never learn the format. They paint back to front, page,
 * legend, grid and then curves, because later strokes cover earlier ones.
 */
#include "Plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMessageLogContext>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QSvgGenerator>

namespace zirpax::batch {

namespace {

const QColor GridGrey(220, 220, 220);
// The field's own colours for carriers and deniers.
const QColor CarrierRed(255, 0, 0);
const QColor DenierGreen(0, 128, 0);

enum class TAnchor
{
    Start,
    Middle,
    End
};

// The plotting rectangle of the step chart on the page, with the mapping from data to page
// coordinates that the axes and both series share, so curves and ticks cannot drift apart.
struct TArea
{
    double Left, Top, Width, Height;
    int Steps;

    QPointF At(double step, double share) const
    {
        // The page's y grows downwards, hence 1 - share, with the share a fraction from 0 to 1. In
        // Paint's area, 840 by 430 at (90, 100), with 100 steps, step 50 at share 0.25 lands on
        // (510, 422.5). The max avoids a division by zero when there are no steps.
        return {Left + Width * step / std::max(Steps, 1), Top + Height * (1.0 - share)};
    }
};

QString TickLabel(double value)
{
    // Six significant digits without trailing zeros, so 10 stays "10"; large values switch to
    // exponent form, as in 2.5e+06.
    return QString::number(value, 'g', 6);
}

// `at` is the text's baseline point; `upright` turns it a quarter left (the y label).
void Text(QPainter& p, QPointF at, const QString& text, int size, TAnchor anchor, bool bold = false,
          bool upright = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(Qt::black);
    // Measured for the device being painted on, so that the anchoring fits the size at which the
    // text will be drawn there.
    const double width = QFontMetricsF(font, p.device()).horizontalAdvance(text);
    const double shift =
        anchor == TAnchor::Start ? 0 : (anchor == TAnchor::Middle ? width / 2 : width);
    p.save();
    // The origin moves to the anchor point before the turn, so the shift below runs along the text
    // itself. An upright label is thereby centred vertically by the same arithmetic; save and
    // restore keep the turn from reaching later drawing.
    p.translate(at);
    if (upright)
        p.rotate(-90);
    p.drawText(QPointF(-shift, 0), text);
    p.restore();
}

// Sets both pen and brush, because the painter keeps whatever the previous helper left, such as a
// translucent band fill.
void Line(QPainter& p, const QPolygonF& points, const QColor& colour, double width)
{
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points);
}

void DrawAxes(QPainter& p, const TArea& a)
{
    // Shares: every 10 %.
    for (int percent = 0; percent <= 100; percent += 10) {
        const QPointF left = a.At(0, percent / 100.0);
        Line(p, {left, QPointF(a.Left + a.Width, left.y())}, GridGrey, 1);
        Text(p, left + QPointF(-8, 4), TickLabel(percent), 12, TAnchor::End);
    }
    const double step = NiceTickStep(a.Steps, 10);
    // The small tolerance keeps the last tick when s, a sum of rounded steps, ends a hair above
    // the range.
    for (double s = 0; s <= a.Steps + 1e-9; s += step) {
        const QPointF bottom = a.At(s, 0);
        Line(p, {QPointF(bottom.x(), a.Top), bottom}, GridGrey, 1);
        Text(p, bottom + QPointF(0, 18), TickLabel(s), 12, TAnchor::Middle);
    }
    Line(p,
         {QPointF(a.Left, a.Top), QPointF(a.Left, a.Top + a.Height),
          QPointF(a.Left + a.Width, a.Top + a.Height)},
         Qt::black, 1.5);
    Text(p, {a.Left + a.Width / 2, a.Top + a.Height + 44}, QStringLiteral("step"), 14,
         TAnchor::Middle);
    Text(p, {a.Left - 50, a.Top + a.Height / 2}, QStringLiteral("share of ordinary persons (%)"),
         14, TAnchor::Middle, false, true);
}

// The pointers to members choose which mean and which bounds are read, so one routine serves
// carriers and deniers. The points must be in step order, or the band's outline would cross
// itself.
void DrawSeries(QPainter& p, const TArea& a, const std::vector<TBandPoint>& points,
                double TBandPoint::*mean, double TBandPoint::*low, double TBandPoint::*high,
                const QColor& colour)
{
    QPolygonF band;
    for (const TBandPoint& point : points)
        band << a.At(point.Step, point.*high);
    // Out along the upper bound, back along the lower one: the reversed walk makes the outline a
    // single closed ring.
    for (auto point = points.rbegin(); point != points.rend(); ++point)
        band << a.At(point->Step, (*point).*low);
    QColor fill = colour;
    // One fifth opaque, so the grid and the other series' band stay visible underneath.
    fill.setAlphaF(0.2f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(band);

    QPolygonF line;
    for (const TBandPoint& point : points)
        line << a.At(point.Step, point.*mean);
    Line(p, line, colour, 2);
}

// One row between the title and the plotting area, so it never hides a curve.
void DrawLegend(QPainter& p, double baseline)
{
    constexpr double EntryWidth = 180;
    // Centres three entries of 180 on the page: (960 - 540) / 2 = 210, so they start at 210, 390
    // and 570. The third is the band's swatch, drawn after the loop.
    double x = (PlotWidth - 3 * EntryWidth) / 2;
    for (const auto& [colour, label] :
         {std::pair{CarrierRed, "carriers, mean"}, std::pair{DenierGreen, "deniers, mean"}}) {
        Line(p, {QPointF(x, baseline - 4), QPointF(x + 30, baseline - 4)}, colour, 2);
        Text(p, {x + 38, baseline}, QString::fromUtf8(label), 12, TAnchor::Start);
        x += EntryWidth;
    }
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(x, baseline - 10, 30, 10));
    // The escape takes exactly four hex digits, so the dash ends before the 90.
    Text(p, {x + 38, baseline}, QString::fromUtf8("10\u201390 % of runs"), 12, TAnchor::Start);
}

// A white page with the title and subtitle on top. The title is the user's text (a file
// name may end up in it): plain, never markup.
void PaintPage(QPainter& p, const std::string& title, const std::string& subtitle)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A new QImage holds undefined pixels, so this fill must come before all other drawing.
    p.fillRect(QRectF(0, 0, PlotWidth, PlotHeight), Qt::white);
    Text(p, {PlotWidth / 2.0, 28}, QString::fromStdString(title), 17, TAnchor::Middle, true);
    Text(p, {PlotWidth / 2.0, 50}, QString::fromStdString(subtitle), 13, TAnchor::Middle);
}

void Paint(QPainter& p, const TPlotData& plot)
{
    PaintPage(p, plot.Title, plot.Subtitle);
    DrawLegend(p, 78);
    // The margins hold the text around the area: 90 on the left for the tick labels and the
    // upright label, 70 below for the ticks at 18 and the word "step" at 44 under the axis.
    const TArea area{90, 100, PlotWidth - 90.0 - 30, PlotHeight - 100.0 - 70, plot.Steps};
    DrawAxes(p, area);
    // Without points the page, legend and axes are still drawn, giving an empty chart rather than
    // an error.
    if (!plot.Points.empty()) {
        DrawSeries(p, area, plot.Points, &TBandPoint::CarrierMean, &TBandPoint::CarrierLow,
                   &TBandPoint::CarrierHigh, CarrierRed);
        DrawSeries(p, area, plot.Points, &TBandPoint::DenierMean, &TBandPoint::DenierLow,
                   &TBandPoint::DenierHigh, DenierGreen);
    }
}

const QColor StepBlue(40, 80, 200);

// A panel of the sweep plot: x from the first to the last point, y from 0 to YMax.
struct TPanel
{
    double Left, Top, Width, Height;
    double XLow, XHigh, YMax;

    QPointF At(double x, double y) const
    {
        // A sweep with one point has XHigh equal to XLow; a span of 1 then avoids dividing by zero
        // and puts the point on the left edge.
        const double span = XHigh > XLow ? XHigh - XLow : 1.0;
        return {Left + Width * (x - XLow) / span, Top + Height * (1.0 - y / YMax)};
    }
};

// Draws the grid, tick labels and axis lines of one panel. Only the lower panel asks for x labels,
// as both panels share the same x range and line up.
void DrawPanel(QPainter& p, const TPanel& panel, const TSweepPlotData& plot, double yStep,
               const QString& yLabel, bool xLabels)
{
    for (double y = 0; y <= panel.YMax + 1e-9; y += yStep) {
        const QPointF left = panel.At(panel.XLow, y);
        Line(p, {left, QPointF(panel.Left + panel.Width, left.y())}, GridGrey, 1);
        Text(p, left + QPointF(-8, 4), TickLabel(y), 12, TAnchor::End);
    }
    // Every point gets its tick; the labels thin out when they would collide.
    const std::size_t every = std::max<std::size_t>(1, (plot.Points.size() + 11) / 12);
    for (std::size_t i = 0; i < plot.Points.size(); ++i) {
        const QPointF bottom = panel.At(plot.Points[i].X, 0);
        Line(p, {QPointF(bottom.x(), panel.Top), bottom}, GridGrey, 1);
        // The spacing is the number of points divided by 12, rounded up, so at most 12 labels
        // appear: 12 points label each one, 30 points every third.
        if (xLabels && i % every == 0)
            Text(p, bottom + QPointF(0, 18), QString::fromStdString(plot.Points[i].Label), 12,
                 TAnchor::Middle);
    }
    Line(p,
         {QPointF(panel.Left, panel.Top), QPointF(panel.Left, panel.Top + panel.Height),
          QPointF(panel.Left + panel.Width, panel.Top + panel.Height)},
         Qt::black, 1.5);
    Text(p, {panel.Left - 50, panel.Top + panel.Height / 2}, yLabel, 13, TAnchor::Middle, false,
         true);
}

void Dot(QPainter& p, QPointF at, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(at, 3, 3);
}

void PaintSweep(QPainter& p, const TSweepPlotData& plot)
{
    PaintPage(p, plot.Title, plot.Subtitle);

    // The legend: one row between the subtitle and the panels.
    double x = 95;
    // Draws one legend entry at x and then moves x past it, so the order of the calls is the order
    // on the page.
    const auto entry = [&](const QColor& colour, const QString& label, bool band) {
        if (band) {
            QColor fill = colour;
            fill.setAlphaF(0.2f);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRect(QRectF(x, 68, 30, 10));
        } else {
            Line(p, {QPointF(x, 74), QPointF(x + 30, 74)}, colour, 2);
        }
        Text(p, {x + 38, 78}, label, 12, TAnchor::Start);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        // 38 covers the sample and its gap, 28 separates the entries. The font must match the one
        // Text uses for a size of 12, or the entries would overlap or drift apart.
        x += 38 + QFontMetricsF(font, p.device()).horizontalAdvance(label) + 28;
    };
    entry(StepBlue, QStringLiteral("median step reaching Berta"), false);
    entry(StepBlue, QString::fromUtf8("10\u201390 % of runs"), true);
    entry(CarrierRed, QStringLiteral("carriers at the end, mean"), false);
    entry(DenierGreen, QStringLiteral("deniers at the end, mean"), false);

    double xLow = 0;
    double xHigh = 1;
    double stepMax = 0;
    if (!plot.Points.empty()) {
        xLow = plot.Points.front().X;
        xHigh = plot.Points.back().X;
    }
    // Points that no run reached are left out, so their step values cannot stretch the axis.
    for (const TSweepPoint& point : plot.Points)
        if (point.Reached > 0)
            stepMax = std::max(stepMax, point.StepHigh);
    const double stepTick = NiceTickStep(std::max(stepMax, 1.0), 5);
    // Rounds the top up to a whole number of ticks: a highest step of 130 gives ticks of 50 and a
    // top of 150. If nothing was reached the tick and the top are both 1, so YMax is never zero
    // when TPanel divides by it.
    const double stepTop = std::max(stepTick, std::ceil(stepMax / stepTick) * stepTick);
    const double left = 90;
    const double width = PlotWidth - left - 40;
    const TPanel steps{left, 100, width, 200, xLow, xHigh, stepTop};
    const TPanel shares{left, 340, width, 170, xLow, xHigh, 100};
    DrawPanel(p, steps, plot, stepTick, QStringLiteral("step reaching Berta"), false);
    DrawPanel(p, shares, plot, 25, QStringLiteral("% of ordinary persons"), true);
    Text(p, {left + width / 2, PlotHeight - 30}, QString::fromStdString(plot.XLabel), 14,
         TAnchor::Middle);

    // The band and the median, broken where no run reached Berta.
    std::vector<std::vector<const TSweepPoint*>> pieces(1);
    // Splits the points into unbroken stretches. A point without a reaching run opens a new piece
    // only if the last one has content, so several in a row make one gap. The pieces point into
    // plot.Points, which must not change meanwhile.
    for (const TSweepPoint& point : plot.Points) {
        if (point.Reached > 0)
            pieces.back().push_back(&point);
        else if (!pieces.back().empty())
            pieces.emplace_back();
    }
    QColor fill = StepBlue;
    fill.setAlphaF(0.2f);
    for (const auto& piece : pieces) {
        // A gap at the end, or a sweep without any reached point, leaves one empty piece.
        if (piece.empty())
            continue;
        QPolygonF band;
        for (const TSweepPoint* point : piece)
            band << steps.At(point->X, point->StepHigh);
        for (auto point = piece.rbegin(); point != piece.rend(); ++point)
            band << steps.At((*point)->X, (*point)->StepLow);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(band);
        QPolygonF median;
        for (const TSweepPoint* point : piece)
            median << steps.At(point->X, point->StepMedian);
        Line(p, median, StepBlue, 2);
        // The dots keep a piece of a single point visible, where a line and a band have no extent.
        for (const TSweepPoint* point : piece)
            Dot(p, steps.At(point->X, point->StepMedian), StepBlue);
    }
    for (const auto& [share, colour] : {std::pair{&TSweepPoint::CarrierShare, CarrierRed},
                                        std::pair{&TSweepPoint::DenierShare, DenierGreen}}) {
        QPolygonF line;
        // The share is a fraction while the panel runs to 100, so 0.25 is plotted at 25.
        for (const TSweepPoint& point : plot.Points)
            line << shares.At(point.X, 100 * (point.*share));
        Line(p, line, colour, 2);
        for (const QPointF& at : line)
            Dot(p, at, colour);
    }
}

// Qt's notes about its own set-up (no runtime directory and the like) mean nothing to
// a user who asked for a picture; only its errors are passed on.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "zirpax-batch: %s\n", qPrintable(message));
}

} // namespace

// Only the last four characters count: "Chart.SVG" is Svg, "a.svg.png" is Png, and any other
// ending is Unknown, which Render refuses.
TPlotFormat PlotFormatOf(std::string_view path)
{
    const auto endsWith = [&](std::string_view suffix) {
        if (path.size() < suffix.size())
            return false;
        const std::string_view tail = path.substr(path.size() - suffix.size());
        // Only the path's side is lowered, so the suffixes must be given in lower case. The cast
        // matters because tolower is undefined for negative char values, as in non-ASCII names.
        return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    };
    if (endsWith(".svg"))
        return TPlotFormat::Svg;
    if (endsWith(".png"))
        return TPlotFormat::Png;
    return TPlotFormat::Unknown;
}

// Takes the smallest of 1, 2, 5 or 10 times the power of ten that is not below range / wanted, and
// never less than 1, since steps are whole. For 250 and 10 the raw step is 25, the power 10, and
// 10 and 20 are too small, so it returns 50. A range of 3 gives 0.5, raised to 1. An empty range
// or count also gives 1.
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

namespace {

// Runs the painting on the chosen device and returns the file's bytes. An unknown format is
// refused before any Qt set-up, and a failed write throws rather than returning a partial picture.
std::string Render(const std::function<void(QPainter&)>& paint, TPlotFormat format)
{
    if (format == TPlotFormat::Unknown)
        throw std::invalid_argument("a plot is drawn as SVG or PNG");
    // Fonts need a GUI application object; the tool never opens a window, so it asks
    // for the offscreen platform unless the user chose one.
    const QtMessageHandler previousHandler = qInstallMessageHandler(QuietQtMessages);
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QGuiApplication keeps references to argc and argv, so they must outlive it; static
        // storage ensures that.
        static int argc = 1;
        static char name[] = "zirpax-batch";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }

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
        // Ending the painter completes the SVG document in the buffer, so this must come before
        // the bytes are read.
        written = painter.end();
    } else {
        QImage image(PlotWidth, PlotHeight, QImage::Format_RGB32);
        {
            // The inner scope ends the painter before the image is saved.
            QPainter painter(&image);
            paint(painter);
        }
        written = image.save(&buffer, "PNG");
    }
    qInstallMessageHandler(previousHandler);
    if (!written)
        throw std::runtime_error("cannot draw the plot");
    // The length is passed explicitly because PNG data contains zero bytes.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

std::string RenderPlot(const TPlotData& plot, TPlotFormat format)
{
    // Capturing by reference is enough, as Render calls the painting before it returns.
    return Render([&plot](QPainter& p) { Paint(p, plot); }, format);
}

std::string RenderSweepPlot(const TSweepPlotData& plot, TPlotFormat format)
{
    return Render([&plot](QPainter& p) { PaintSweep(p, plot); }, format);
}

} // namespace zirpax::batch
