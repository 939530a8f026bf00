/*
 * Checks plot drawing from its helpers up to finished pictures: tick spacing, the format told from
 * a file name, SVG text and, in builds with Qt, a decoded PNG. The rendering tests start from
 * SamplePlot, whose values are simple enough to work out by hand where a line must end. The SVG is
 * searched as a string and not parsed, so a change in attribute order or number format breaks
 * these tests even when the picture stays the same.
 */
#include "batch/Plot.h"

#include <string>

#include <gtest/gtest.h>

#ifdef ZIRPAX_BATCH_HAS_QT
#include <QColor>
#include <QImage>
#endif

using namespace zirpax::batch;

namespace {

// The ampersand in the title is there for the escaping test.
TPlotData SamplePlot()
{
    TPlotData plot;
    plot.Title = "Rumour & denial: 1800 persons";
    plot.Subtitle = "seed 42, 10 runs";
    plot.Steps = 100;
    // The share grows by 0.01 a step and reaches exactly 1.0 at step 100, which is also Steps, so
    // the last point lies at the far end of both axes.
    for (int step = 1; step <= 100; ++step) {
        const double share = step / 100.0;
        plot.Points.push_back({step, share, share * 0.9, share, 0.1, 0.05, 0.15});
    }
    return plot;
}

} // namespace

TEST(NiceTickStep, OneTwoOrFiveTimesAPowerOfTen)
{
    struct TCase
    {
        double Range;
        double Step;
    };
    // With at most 10 intervals, 150 needs steps of at least 15 and gets 20, 400 needs 40 and gets
    // 50, and 65535 needs 6553.5 and gets 10000. Ranges 3 and 1 show the floor: the step is 1, not
    // a fraction.
    for (const TCase& c : {TCase{1000, 100}, TCase{65535, 10000}, TCase{10, 1}, TCase{3, 1},
                           TCase{150, 20}, TCase{400, 50}, TCase{1, 1}})
        EXPECT_EQ(NiceTickStep(c.Range, 10), c.Step) << c.Range;
}

TEST(PlotFormat, ToldByTheEndingInAnyCase)
{
    EXPECT_EQ(PlotFormatOf("out.svg"), TPlotFormat::Svg);
    // Only the end of the whole path counts, not the .png in the folder name.
    EXPECT_EQ(PlotFormatOf("dir.png/OUT.SVG"), TPlotFormat::Svg);
    EXPECT_EQ(PlotFormatOf("a.Png"), TPlotFormat::Png);
    EXPECT_EQ(PlotFormatOf("a.jpg"), TPlotFormat::Unknown);
    // Without the dot it is a name, not an ending.
    EXPECT_EQ(PlotFormatOf("svg"), TPlotFormat::Unknown);
    EXPECT_EQ(PlotFormatOf(""), TPlotFormat::Unknown);
}

TEST(RenderSvg, CarriesTitleAxisLabelsAndBothSeries)
{
    const std::string svg = RenderSvg(SamplePlot());
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // The title's ampersand must be escaped or the file is not XML.
    EXPECT_NE(svg.find("Rumour &amp; denial: 1800 persons"), std::string::npos);
    EXPECT_EQ(svg.find("Rumour & denial"), std::string::npos);
    EXPECT_NE(svg.find("seed 42, 10 runs"), std::string::npos);
    EXPECT_NE(svg.find(">step</text>"), std::string::npos);
    EXPECT_NE(svg.find(">share of ordinary persons (%)</text>"), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"rgb(255,0,0)\" stroke-width=\"2.0\""), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"rgb(0,128,0)\" stroke-width=\"2.0\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"rgb(255,0,0)\" fill-opacity=\"0.2\""), std::string::npos);
}

// The mean line ends at the last step at its share: 100 % at the top right corner of
// the plotting area.
TEST(RenderSvg, SeriesEndsWhereItsLastPointLies)
{
    const std::string svg = RenderSvg(SamplePlot());
    // The legend shows a short sample of the line first; the series is drawn last.
    const std::size_t red = svg.rfind("stroke=\"rgb(255,0,0)\" stroke-width=\"2.0\" points=\"");
    ASSERT_NE(red, std::string::npos);
    // Adding 8, the length of points=", moves past the opening quote, so the next quote found is
    // the closing one.
    const std::size_t end = svg.find('"', svg.find("points=\"", red) + 8);
    const std::string points = svg.substr(red, end - red);
    // The text after the last space is the final x,y pair. SVG's y grows downwards, so 100.0 is
    // the top edge.
    EXPECT_EQ(points.substr(points.rfind(' ') + 1), "930.0,100.0");
}

TEST(RenderSvg, EmptyExperimentStillDrawsAxes)
{
    TPlotData plot = SamplePlot();
    // Steps stays 100, so the x axis keeps its range although there is nothing to draw on it.
    plot.Points.clear();
    const std::string svg = RenderSvg(plot);
    EXPECT_NE(svg.find(">step</text>"), std::string::npos);
    EXPECT_EQ(svg.find("<polygon"), std::string::npos);
}

#ifdef ZIRPAX_BATCH_HAS_QT
TEST(RenderPng, IsAPictureOfThePlotsSize)
{
    ASSERT_TRUE(PngAvailable());
    const std::string png = RenderPng(SamplePlot());
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                   static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(image.width(), PlotWidth);
    EXPECT_EQ(image.height(), PlotHeight);
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white));
    // Somewhere along the carriers' line the picture is pure red.
    bool red = false;
    // Smoothed edges blend with what lies beneath, so one exact match anywhere is enough; the flag
    // ends both loops.
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x)
            red = QColor(image.pixel(x, y)) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}
#endif
