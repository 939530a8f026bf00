/*
 * Renders a plot as PNG through Qt. RenderPng makes an image, wraps its painter in TPainterCanvas
 * and passes that to DrawPlot, whose canvas calls become Qt drawing; the finished image is then
 * encoded in memory. PlotNoPng.cpp defines the same two functions for builds without Qt, so a
 * program links one of the two files.
 */
#include "Plot.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QMessageLogContext>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>

namespace zirpax::batch {

namespace {

// The opacity runs from 0, invisible, to 1, solid, which is the default.
QColor ToQt(TColour c, double opacity = 1.0)
{
    QColor q(c.R, c.G, c.B);
    q.setAlphaF(static_cast<float>(opacity));
    return q;
}

QPolygonF ToQt(std::span<const TXY> points)
{
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const TXY& p : points)
        polygon << QPointF(p.X, p.Y);
    return polygon;
}

// Carries out canvas calls on a QPainter it only refers to, so the painter must outlive it. Each
// method sets the pen and brush it needs, as the painter keeps those of the call before.
class TPainterCanvas final : public TCanvas
{
public:
    explicit TPainterCanvas(QPainter& painter) : Painter(painter) {}

    void Polyline(std::span<const TXY> points, TColour colour, double width) override
    {
        Painter.setPen(QPen(ToQt(colour), width));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawPolyline(ToQt(points));
    }
    void Polygon(std::span<const TXY> points, TColour fill, double opacity) override
    {
        // Without a pen the outline adds no width, so a translucent fill has no darker rim.
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(ToQt(fill, opacity));
        Painter.drawPolygon(ToQt(points));
    }
    void Rectangle(TXY topLeft, TXY size, TColour fill, TColour stroke) override
    {
        Painter.setPen(QPen(ToQt(stroke), 1));
        Painter.setBrush(ToQt(fill));
        Painter.drawRect(QRectF(topLeft.X, topLeft.Y, size.X, size.Y));
    }
    void Text(TXY at, std::string_view text, double size, TAnchor anchor, bool bold,
              bool upright) override
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        // Pixel sizes are whole numbers in Qt, so a fraction is cut off: 12.8 becomes 12.
        font.setPixelSize(static_cast<int>(size));
        font.setBold(bold);
        Painter.setFont(font);
        Painter.setPen(Qt::black);
        // The length is given because a string_view need not end in a zero byte.
        const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // The metrics are those of the painter's current font, so setFont must come first.
        const double width = Painter.fontMetrics().horizontalAdvance(string);
        const double shift =
            anchor == TAnchor::Start ? 0 : (anchor == TAnchor::Middle ? width / 2 : width);
        Painter.save();
        // Move first, then turn: the shift then runs along the text, and the anchor holds for
        // upright labels too.
        Painter.translate(at.X, at.Y);
        if (upright)
            Painter.rotate(-90);
        Painter.drawText(QPointF(-shift, 0), string);
        Painter.restore();
    }

private:
    QPainter& Painter;
};

// Qt's notes about its own set-up (no runtime directory and the like) mean nothing to
// a user who asked for a picture; only its errors are passed on.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "zirpax-batch: %s\n", qPrintable(message));
}

} // namespace

// Lets a caller find out beforehand whether RenderPng can work in this build.
bool PngAvailable()
{
    return true;
}

std::string RenderPng(const TPlotData& plot)
{
    // Fonts need a GUI application object; the tool never opens a window, so it asks
    // for the offscreen platform unless the user chose one.
    const QtMessageHandler previousHandler = qInstallMessageHandler(QuietQtMessages);
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "zirpax-batch";
        // Static, because QGuiApplication refers to argc and argv for as long as it lives.
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }

    QImage image(PlotWidth, PlotHeight, QImage::Format_RGB32);
    // A new image has undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    {
        // The scope ends the painter before the image is encoded; the canvas, declared later, goes
        // first.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        TPainterCanvas canvas(painter);
        DrawPlot(plot, canvas);
    }
    qInstallMessageHandler(previousHandler);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode the picture as PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace zirpax::batch
