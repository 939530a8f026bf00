#include "plot/Plot.h"

#include "plot/ExperimentPlot.h"
#include "plot/SensitivityPlot.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// A sweep's point whose runs that reached Berta did so at steps 20 to 30, median 25.
TSweepPoint ReachedAt25(double x, std::string label, std::uint64_t runs, std::uint64_t reached)
{
    TSweepPoint point;
    point.X = x;
    point.Label = std::move(label);
    point.Runs = runs;
    point.Reached = reached;
    point.StepLow = 20;
    point.StepMedian = 25;
    point.StepHigh = 30;
    return point;
}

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

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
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
        TSweepPoint point = ReachedAt25(i, i == 0 ? "1,1" : "50,50", 4, 4);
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
    one.Sweep().Persons = {300};
    one.Sweep().Antons = {{3, 4}};
    one.Steps = 80;
    one.Runs = 12;
    one.Seed = 2026;
    TExperiment sweep = one;
    sweep.Sweep().Persons = {100, 200};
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
        const std::string svg = RenderExperimentPlot(plot, TPlotFormat::Svg);
        EXPECT_NE(svg.find(">" + c.Title + "</text>"), std::string::npos) << c.Title;
        EXPECT_NE(svg.find(">" + c.Subtitle + "</text>"), std::string::npos) << c.Subtitle;
    }
    EXPECT_FALSE(WhyNoPlot(sweep).has_value());
    sweep.Sweep().Bertas = {{1, 1}, {2, 2}};
    EXPECT_EQ(WhyNoPlot(sweep)->find("no plot for a sweep"), 0u);
}

// The label "k/R" over a sweep's first point stands on the y axis; it starts there, so
// nothing of it reaches left into the tick labels (the 100 ends 8 px left of the axis).
TEST(RenderSweepPlot, ReachedLabelOnTheAxisKeepsClearOfItsTickLabels)
{
    TSweepPlotData plot;
    plot.XLabel = "persons";
    plot.Steps = 100;
    for (int persons = 200; persons <= 1000; persons += 200)
        plot.Points.push_back(ReachedAt25(persons, std::to_string(persons), 10, 9));
    const QImage image = Picture(RenderSweepPlot(plot, TPlotFormat::Png), TPlotFormat::Png);
    // The lower panel's top (100 %) is at y 345, 90 % at 361.5 (its dot reaches 358); the
    // label sits above that.
    for (int x = 83; x <= 88; ++x)
        for (int y = 338; y <= 356; ++y)
            ASSERT_EQ(QColor(image.pixel(x, y)), QColor(Qt::white)) << x << "," << y;
    EXPECT_NE(RenderSweepPlot(plot, TPlotFormat::Svg).find(">9/10</text>"), std::string::npos);
}

namespace {

using zirpax::sensitivity::TSensitivityRow;

// A Sobol design over the persons and Anton's cell; Berta's cell is fixed.
zirpax::experiment::TExperiment TwoFactorDesign()
{
    zirpax::experiment::TExperiment e;
    e.Starts = zirpax::experiment::TDesignPoints({{zirpax::sensitivity::TDesignKind::Sobol, 8},
                                                  {20, 400},
                                                  {{0, 0}, {59, 59}},
                                                  {{30, 30}, {30, 30}}},
                                                 11);
    e.Steps = 30;
    e.Runs = 3;
    e.Seed = 11;
    return e;
}

// The table's rows in its order: an outcome's, then each step's shares, factor by
// factor; the persons' indices at 0.3, Anton's from `anton`.
std::vector<TSensitivityRow> Rows(const std::vector<int>& steps,
                                  const std::function<zirpax::sensitivity::TIndex(int)>& anton)
{
    const zirpax::sensitivity::TIndex flat{0.3, {0.2, 0.4}};
    std::vector<TSensitivityRow> rows{{"berta_step", std::nullopt, "persons", {flat, flat}, 0.5},
                                      {"berta_step", std::nullopt, "anton", {flat, flat}, 0.5}};
    for (int step : steps)
        for (const char* output : {"carriers_share", "deniers_share"}) {
            // Deniers do not vary before Berta met anyone: no noise share then.
            const double noise = output[0] == 'd' && step == steps.front() ? std::nan("") : 0.1;
            rows.push_back({output, step, "persons", {flat, flat}, noise});
            rows.push_back({output, step, "anton", {anton(step), anton(step)}, noise});
        }
    return rows;
}

} // namespace

// Each factor is a line with its band in each of the four panels, the noise share a
// dashed line in each; a fixed input has no band, no legend entry. A lone measured step
// (--final) has no band to spread.
TEST(SensitivityPlot, DrawsEachFactorInEachPanelAndNoFixedInput)
{
    struct TCase
    {
        std::vector<int> Steps;
        std::size_t Bands;
        std::size_t Dashed; // the legend's swatch too
    };
    const auto anton = [](int) { return zirpax::sensitivity::TIndex{0.6, {0.5, 0.7}}; };
    for (const TCase& c : {TCase{{10, 20, 30}, 2 * 4, 4 + 1}, TCase{{30}, 0, 1}}) {
        SCOPED_TRACE(c.Steps.size());
        const TSensitivityPlotData plot =
            SensitivityPlotData(TwoFactorDesign(), Rows(c.Steps, anton));
        ASSERT_EQ(plot.Carriers.Factors.size(), 2u);
        EXPECT_EQ(plot.Carriers.Factors[1].Factor, "anton");
        EXPECT_EQ(plot.Deniers.Noise.size(), c.Steps.size());
        const std::string svg = RenderSensitivityPlot(plot, TPlotFormat::Svg);
        EXPECT_EQ(Count(svg, "fill-opacity=\"0.2\""), c.Bands);
        EXPECT_EQ(Count(svg, "stroke-dasharray"), c.Dashed);
        EXPECT_EQ(Count(svg, ">Anton's cell</text>"), 1u);
        EXPECT_EQ(Count(svg, ">number of persons</text>"), 1u);
        EXPECT_EQ(Count(svg, "Berta's cell</text>"), 0u);
        EXPECT_NE(svg.find(">Sobol indices of the shares over persons 20..400, Anton's cell "
                           "0,0..59,59, Berta's cell 30,30</text>"),
                  std::string::npos);
        EXPECT_NE(svg.find(">seed 11, sobol:8 (32 points), 3 runs of 30 steps per point;"),
                  std::string::npos);
    }
}

// Estimates beyond 0..1 (small designs give them) stay inside their panel: Anton's index
// of 1.7 runs along the top of the first panel (y 118) and -0.5 along its bottom
// (y 298), and nothing red lies between the legend and the panel or below it.
TEST(SensitivityPlot, ClipsIndicesToThePanel)
{
    const auto anton = [](int step) {
        return step == 10   ? zirpax::sensitivity::TIndex{1.7, {1.2, 2.5}}
               : step == 20 ? zirpax::sensitivity::TIndex{-0.5, {-0.9, -0.1}}
                            : zirpax::sensitivity::TIndex{0.5, {0.4, 0.6}};
    };
    const TSensitivityPlotData plot =
        SensitivityPlotData(TwoFactorDesign(), Rows({10, 20, 30}, anton));
    for (TPlotFormat format : {TPlotFormat::Svg, TPlotFormat::Png}) {
        SCOPED_TRACE(format == TPlotFormat::Svg ? "svg" : "png");
        const QImage image = Picture(RenderSensitivityPlot(plot, format), format);
        ASSERT_EQ(image.size(), QSize(PlotWidth, PlotHeight));
        // Step 10 of 30 is a third across the panel from 90 to 470.
        EXPECT_TRUE(Reddish(image.pixel(217, 119)))
            << QColor(image.pixel(217, 119)).name().toStdString();
        for (int x = 90; x <= 930; ++x) {
            for (int y : {84, 100, 116, 300, 320, 343}) {
                ASSERT_FALSE(Reddish(image.pixel(x, y))) << x << "," << y;
            }
        }
    }
}
