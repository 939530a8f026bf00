#include "plot/Plot.h"

#include "plot/ExperimentPlot.h"

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace zirpax::plot;

namespace {

// Fonts need a QGuiApplication, which the program starts before it draws; so do the
// tests, once, and the SVG viewer below uses it too.
class TQtApplication : public testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "plot_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
};
const testing::Environment* const Qt = testing::AddGlobalTestEnvironment(new TQtApplication);

TPlotData SamplePlot()
{
    TPlotData plot;
    plot.Title = "Rumour & denial: 1800 persons";
    plot.Subtitle = "seed 42, 10 runs";
    plot.Steps = 100;
    for (int step = 1; step <= 100; ++step) {
        const double share = step / 100.0;
        plot.Points.push_back({step, share, share * 0.9, share, 0.1, 0.05, 0.15});
    }
    return plot;
}

// The picture as a user sees it: the PNG as it is, the SVG as a viewer draws it.
QImage Picture(const std::string& bytes, TPlotFormat format)
{
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (format == TPlotFormat::Png)
        return QImage::fromData(data, "PNG");
    QSvgRenderer svg(data);
    if (!svg.isValid())
        return {};
    QImage image(PlotWidth, PlotHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

bool Reddish(QColor c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

} // namespace

TEST(NiceTickStep, OneTwoOrFiveTimesAPowerOfTen)
{
    struct TCase
    {
        double Range;
        double Step;
    };
    for (const TCase& c : {TCase{1000, 100}, TCase{65535, 10000}, TCase{10, 1}, TCase{3, 1},
                           TCase{150, 20}, TCase{400, 50}, TCase{1, 1}})
        EXPECT_EQ(NiceTickStep(c.Range, 10), c.Step) << c.Range;
}

TEST(PlotFormat, ToldByTheEndingInAnyCase)
{
    EXPECT_EQ(PlotFormatOf("out.svg"), TPlotFormat::Svg);
    EXPECT_EQ(PlotFormatOf("dir.png/OUT.SVG"), TPlotFormat::Svg);
    EXPECT_EQ(PlotFormatOf("a.Png"), TPlotFormat::Png);
    EXPECT_EQ(PlotFormatOf("a.jpg"), TPlotFormat::Unknown);
    EXPECT_EQ(PlotFormatOf("svg"), TPlotFormat::Unknown);
    EXPECT_EQ(PlotFormatOf(""), TPlotFormat::Unknown);
}

// One painting for both formats: the same picture, white around, the carriers' line
// ending at 100 % in the top right corner of the plotting area (930, 100).
TEST(RenderPlot, SvgAndPngShowTheSamePlot)
{
    for (TPlotFormat format : {TPlotFormat::Svg, TPlotFormat::Png}) {
        SCOPED_TRACE(format == TPlotFormat::Svg ? "svg" : "png");
        const QImage image = Picture(RenderPlot(SamplePlot(), format), format);
        ASSERT_EQ(image.size(), QSize(PlotWidth, PlotHeight));
        EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white));
        EXPECT_TRUE(Reddish(image.pixel(928, 101)))
            << QColor(image.pixel(928, 101)).name().toStdString();
        // Below the line lies the carriers' band only, pale red.
        EXPECT_FALSE(Reddish(image.pixel(928, 160)));
    }
}

// The title is the user's text: it stays text in the SVG, its ampersand escaped.
TEST(RenderPlot, SvgKeepsTextAsText)
{
    const std::string svg = RenderPlot(SamplePlot(), TPlotFormat::Svg);
    EXPECT_NE(svg.find(">Rumour &amp; denial: 1800 persons</text>"), std::string::npos);
    EXPECT_EQ(svg.find("Rumour & denial"), std::string::npos);
    EXPECT_NE(svg.find(">seed 42, 10 runs</text>"), std::string::npos);
    EXPECT_NE(svg.find(">share of ordinary persons (%)</text>"), std::string::npos);
}

TEST(RenderPlot, EmptyExperimentStillDrawsAxes)
{
    TPlotData plot = SamplePlot();
    plot.Points.clear();
    const QImage image = Picture(RenderPlot(plot, TPlotFormat::Svg), TPlotFormat::Svg);
    ASSERT_EQ(image.size(), QSize(PlotWidth, PlotHeight));
    EXPECT_FALSE(Reddish(image.pixel(928, 101)));
    // The x axis along the bottom of the plotting area.
    EXPECT_LT(QColor(image.pixel(500, 530)).lightness(), 100);
}

// A sweep: above, the median step over all runs with its band, broken where the median
// is later than the last step, which is then a hollow dot on that line; below, the
// share of runs reaching Berta and the final shares, the carriers' at 100 % along the
// top of the lower panel.
TEST(RenderSweepPlot, SvgAndPngShowTheSameSweep)
{
    TSweepPlotData plot;
    plot.Title = "Rumour and denial by the number of persons";
    plot.Subtitle = "seed 1";
    plot.XLabel = "persons";
    plot.Steps = 1000;
    for (int persons = 200; persons <= 1000; persons += 200) {
        TSweepPoint point;
        point.X = persons;
        point.Label = std::to_string(persons);
        point.Runs = 10;
        point.Reached = persons == 400 ? 0 : 10;
        if (point.Reached > 0) {
            point.StepMedian = 600;
            point.StepLow = 500;
            point.StepHigh = 700;
        }
        point.CarrierShare = 1.0;
        plot.Points.push_back(point);
    }
    const auto bluish = [](QColor c) { return c.blue() > c.red() + 60; };
    for (TPlotFormat format : {TPlotFormat::Svg, TPlotFormat::Png}) {
        SCOPED_TRACE(format == TPlotFormat::Svg ? "svg" : "png");
        const QImage image = Picture(RenderSweepPlot(plot, format), format);
        ASSERT_EQ(image.size(), QSize(PlotWidth, PlotHeight));
        EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white));
        // The steps' axis runs to the last step, 1000, as a median lies later: 600 is
        // 40 % down the panel from 100 to 290.
        EXPECT_TRUE(bluish(image.pixel(92, 176)))
            << QColor(image.pixel(92, 176)).name().toStdString();
        // No band between 200 and 600 persons: at 400 no run reached Berta, and its
        // median is a hollow dot on the line of the last step.
        EXPECT_EQ(QColor(image.pixel(200, 183)), QColor(Qt::white));
        EXPECT_EQ(QColor(image.pixel(400, 183)), QColor(Qt::white));
        EXPECT_EQ(QColor(image.pixel(297, 100)), QColor(Qt::white));
        EXPECT_TRUE(bluish(image.pixel(302, 100)))
            << QColor(image.pixel(302, 100)).name().toStdString();
        EXPECT_TRUE(bluish(image.pixel(700, 176)));
        // Elsewhere the band covers 500..700.
        EXPECT_NE(QColor(image.pixel(700, 186)), QColor(Qt::white));
        EXPECT_TRUE(Reddish(image.pixel(915, 345)))
            << QColor(image.pixel(915, 345)).name().toStdString();
    }
    const std::string svg = RenderSweepPlot(plot, TPlotFormat::Svg);
    EXPECT_NE(svg.find(">persons</text>"), std::string::npos);
    EXPECT_NE(svg.find(">1000</text>"), std::string::npos);
    EXPECT_NE(svg.find(">0/10</text>"), std::string::npos);
    EXPECT_NE(svg.find(">median later than the last step</text>"), std::string::npos);
}

// Start cells are categories: no line joins one cell's figures to the next.
TEST(RenderSweepPlot, CellsAreNotJoinedByLines)
{
    TSweepPlotData plot;
    plot.XLabel = "Berta's start cell (x,y)";
    plot.Steps = 100;
    plot.Categories = true;
    for (int i = 0; i < 2; ++i) {
        TSweepPoint point;
        point.X = i;
        point.Label = i == 0 ? "1,1" : "50,50";
        point.Runs = 4;
        point.Reached = 4;
        point.StepLow = 20;
        point.StepMedian = 25;
        point.StepHigh = 30;
        point.CarrierShare = 0.4;
        plot.Points.push_back(point);
    }
    const QImage image = Picture(RenderSweepPlot(plot, TPlotFormat::Png), TPlotFormat::Png);
    // The two cells stand at a quarter and three quarters of the panel, 90..920; half
    // way between them, at the height of both medians (25 of 30) and shares, only white.
    const auto bluish = [](QColor c) { return c.blue() > c.red() + 60; };
    EXPECT_TRUE(bluish(image.pixel(297, 132)))
        << QColor(image.pixel(297, 132)).name().toStdString();
    EXPECT_EQ(QColor(image.pixel(505, 132)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(505, 444)), QColor(Qt::white));
    EXPECT_TRUE(Reddish(image.pixel(297, 444)))
        << QColor(image.pixel(297, 444)).name().toStdString();
}

// The title names the input on the x axis and the configuration's fixed values; the
// subtitle the seed, the runs and, for a shard, which of the pairs it holds.
TEST(ExperimentPlot, TitleAndSubtitleNameTheExperimentAndItsShard)
{
    using zirpax::experiment::TExperiment;
    using zirpax::experiment::TShard;
    TExperiment one;
    one.Persons = {300};
    one.Antons = {{3, 4}};
    one.Steps = 80;
    one.Runs = 12;
    one.Seed = 2026;
    TExperiment sweep = one;
    sweep.Persons = {100, 200};
    struct TCase
    {
        TExperiment Experiment;
        std::optional<TShard> Shard;
        std::string Title;
        std::string Subtitle;
    };
    // clang-format off
    const std::vector<TCase> cases{
        {one, std::nullopt, "Rumour and denial: 300 persons, Anton at (3, 4), Berta at (59, 59)", "seed 2026, 12 runs (0..11 of 12) of 80 steps"},
        {one, TShard{1, 3}, "Rumour and denial: 300 persons, Anton at (3, 4), Berta at (59, 59)", "seed 2026, 4 runs (4..7 of 12) of 80 steps"},
        {one, TShard{12, 13}, "Rumour and denial: 300 persons, Anton at (3, 4), Berta at (59, 59)", "seed 2026, no runs (an empty shard)"},
        {sweep, std::nullopt, "Rumour and denial by the number of persons: Anton at (3, 4), Berta at (59, 59)", "seed 2026, 12 runs of 80 steps per configuration"},
        {sweep, TShard{1, 2}, "Rumour and denial by the number of persons: Anton at (3, 4), Berta at (59, 59)", "seed 2026, 12 runs of 80 steps per configuration, shard 1/2 (pairs 12..23)"},
        {sweep, TShard{30, 31}, "Rumour and denial by the number of persons: Anton at (3, 4), Berta at (59, 59)", "seed 2026, 12 runs of 80 steps per configuration, shard 30/31 (empty)"},
    };
    // clang-format on
    for (const TCase& c : cases) {
        TExperimentPlot plot(c.Experiment, c.Shard);
        const std::string svg = plot.Render(TPlotFormat::Svg);
        EXPECT_NE(svg.find(">" + c.Title + "</text>"), std::string::npos) << c.Title;
        EXPECT_NE(svg.find(">" + c.Subtitle + "</text>"), std::string::npos) << c.Subtitle;
    }
    EXPECT_FALSE(WhyNoPlot(sweep).has_value());
    sweep.Bertas = {{1, 1}, {2, 2}};
    EXPECT_EQ(WhyNoPlot(sweep)->find("no plot for a sweep"), 0u);
}
