#include "Plot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace zirpax::batch {

namespace {

constexpr TColour Black{0, 0, 0};
constexpr TColour GridGrey{220, 220, 220};
constexpr TColour White{255, 255, 255};
// The field's own colours for carriers and deniers.
constexpr TColour CarrierRed{255, 0, 0};
constexpr TColour DenierGreen{0, 128, 0};

struct TArea
{
    double Left, Top, Width, Height;
    int Steps;

    TXY At(double step, double share) const
    {
        return {Left + Width * step / std::max(Steps, 1), Top + Height * (1.0 - share)};
    }
};

std::string TickLabel(double value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%g", value);
    return text.data();
}

void DrawAxes(const TArea& a, TCanvas& c)
{
    // Shares: every 10 %.
    for (int percent = 0; percent <= 100; percent += 10) {
        const TXY left = a.At(0, percent / 100.0);
        const std::array<TXY, 2> grid{left, TXY{a.Left + a.Width, left.Y}};
        c.Polyline(grid, GridGrey, 1);
        c.Text({a.Left - 8, left.Y + 4}, TickLabel(percent), 12, TAnchor::End, false, false);
    }
    const double step = NiceTickStep(a.Steps, 10);
    for (double s = 0; s <= a.Steps + 1e-9; s += step) {
        const TXY bottom = a.At(s, 0);
        const std::array<TXY, 2> grid{TXY{bottom.X, a.Top}, bottom};
        c.Polyline(grid, GridGrey, 1);
        c.Text({bottom.X, bottom.Y + 18}, TickLabel(s), 12, TAnchor::Middle, false, false);
    }
    const std::array<TXY, 3> axes{TXY{a.Left, a.Top}, TXY{a.Left, a.Top + a.Height},
                                  TXY{a.Left + a.Width, a.Top + a.Height}};
    c.Polyline(axes, Black, 1.5);
    c.Text({a.Left + a.Width / 2, a.Top + a.Height + 44}, "step", 14, TAnchor::Middle, false,
           false);
    c.Text({a.Left - 50, a.Top + a.Height / 2}, "share of ordinary persons (%)", 14,
           TAnchor::Middle, false, true);
}

void DrawSeries(const TArea& a, const std::vector<TBandPoint>& points, TCanvas& c,
                double TBandPoint::*mean, double TBandPoint::*low, double TBandPoint::*high,
                TColour colour)
{
    std::vector<TXY> band;
    band.reserve(points.size() * 2);
    for (const TBandPoint& p : points)
        band.push_back(a.At(p.Step, p.*high));
    for (auto p = points.rbegin(); p != points.rend(); ++p)
        band.push_back(a.At(p->Step, (*p).*low));
    c.Polygon(band, colour, 0.2);

    std::vector<TXY> line;
    line.reserve(points.size());
    for (const TBandPoint& p : points)
        line.push_back(a.At(p.Step, p.*mean));
    c.Polyline(line, colour, 2);
}

// One row between the title and the plotting area, so it never hides a curve.
void DrawLegend(TCanvas& c, double baseline)
{
    constexpr double EntryWidth = 180;
    double x = (PlotWidth - 3 * EntryWidth) / 2;
    const std::array<std::pair<TColour, const char*>, 2> lines{
        {{CarrierRed, "carriers, mean"}, {DenierGreen, "deniers, mean"}}};
    for (const auto& [colour, label] : lines) {
        const std::array<TXY, 2> sample{TXY{x, baseline - 4}, TXY{x + 30, baseline - 4}};
        c.Polyline(sample, colour, 2);
        c.Text({x + 38, baseline}, label, 12, TAnchor::Start, false, false);
        x += EntryWidth;
    }
    c.Rectangle({x, baseline - 10}, {30, 10}, {200, 200, 200}, {150, 150, 150});
    c.Text({x + 38, baseline}, "10\u201390 % of runs", 12, TAnchor::Start, false, false);
}

// Escapes the characters that are special in XML text and attributes.
std::string Xml(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

std::string Number(double v)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f", v);
    return text.data();
}

std::string Rgb(TColour c)
{
    return "rgb(" + std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B) +
           ")";
}

std::string Points(std::span<const TXY> points)
{
    std::string out;
    for (const TXY& p : points) {
        if (!out.empty())
            out += ' ';
        out += Number(p.X) + ',' + Number(p.Y);
    }
    return out;
}

class TSvgCanvas final : public TCanvas
{
public:
    std::string Body;

    void Polyline(std::span<const TXY> points, TColour colour, double width) override
    {
        Body += "<polyline fill=\"none\" stroke=\"" + Rgb(colour) + "\" stroke-width=\"" +
                Number(width) + "\" points=\"" + Points(points) + "\"/>\n";
    }
    void Polygon(std::span<const TXY> points, TColour fill, double opacity) override
    {
        Body += "<polygon fill=\"" + Rgb(fill) + "\" fill-opacity=\"" + Number(opacity) +
                "\" stroke=\"none\" points=\"" + Points(points) + "\"/>\n";
    }
    void Rectangle(TXY topLeft, TXY size, TColour fill, TColour stroke) override
    {
        Body += "<rect x=\"" + Number(topLeft.X) + "\" y=\"" + Number(topLeft.Y) + "\" width=\"" +
                Number(size.X) + "\" height=\"" + Number(size.Y) + "\" fill=\"" + Rgb(fill) +
                "\" stroke=\"" + Rgb(stroke) + "\"/>\n";
    }
    void Text(TXY at, std::string_view text, double size, TAnchor anchor, bool bold,
              bool upright) override
    {
        static constexpr std::array<const char*, 3> Anchors{"start", "middle", "end"};
        Body += "<text x=\"" + Number(at.X) + "\" y=\"" + Number(at.Y) + "\" font-size=\"" +
                Number(size) + "\" text-anchor=\"" + Anchors[static_cast<std::size_t>(anchor)] +
                "\"" + (bold ? " font-weight=\"bold\"" : "") +
                (upright ? " transform=\"rotate(-90 " + Number(at.X) + " " + Number(at.Y) + ")\""
                         : std::string()) +
                ">" + Xml(text) + "</text>\n";
    }
};

} // namespace

TPlotFormat PlotFormatOf(std::string_view path)
{
    const auto endsWith = [&](std::string_view suffix) {
        if (path.size() < suffix.size())
            return false;
        const std::string_view tail = path.substr(path.size() - suffix.size());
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

void DrawPlot(const TPlotData& plot, TCanvas& canvas)
{
    const TArea area{90, 100, PlotWidth - 90.0 - 30, PlotHeight - 100.0 - 70, plot.Steps};
    canvas.Rectangle({0, 0}, {PlotWidth, PlotHeight}, White, White);
    canvas.Text({PlotWidth / 2.0, 28}, plot.Title, 17, TAnchor::Middle, true, false);
    canvas.Text({PlotWidth / 2.0, 50}, plot.Subtitle, 13, TAnchor::Middle, false, false);
    DrawLegend(canvas, 78);
    DrawAxes(area, canvas);
    if (!plot.Points.empty()) {
        DrawSeries(area, plot.Points, canvas, &TBandPoint::CarrierMean, &TBandPoint::CarrierLow,
                   &TBandPoint::CarrierHigh, CarrierRed);
        DrawSeries(area, plot.Points, canvas, &TBandPoint::DenierMean, &TBandPoint::DenierLow,
                   &TBandPoint::DenierHigh, DenierGreen);
    }
}

std::string RenderSvg(const TPlotData& plot)
{
    TSvgCanvas canvas;
    DrawPlot(plot, canvas);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(PlotWidth) + "\" height=\"" + std::to_string(PlotHeight) +
           "\" viewBox=\"0 0 " + std::to_string(PlotWidth) + " " + std::to_string(PlotHeight) +
           "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n" + canvas.Body + "</svg>\n";
}

} // namespace zirpax::batch
