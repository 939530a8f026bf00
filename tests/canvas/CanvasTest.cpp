#include "canvas/Canvas.h"

#include "canvas/Colors.h"

#include <array>
#include <functional>

#include <gtest/gtest.h>

using namespace zirpax::canvas;

namespace {

constexpr TColor Ground = qRgb(0, 0, 128); // a colour no shape is drawn in
constexpr TColor Outline = clSilver;
constexpr TColor Inside = clRed;
constexpr TColor Later = qRgb(255, 255, 0);

// A small picture, a pen and a brush of their own colours, and the expected colour of
// every pixel for a rectangle given as left, top, right, bottom.
class CanvasTest : public ::testing::Test
{
protected:
    CanvasTest() : Image(20, 10, QImage::Format_RGB32), Canvas((Image.fill(Ground), Image))
    {
        Canvas.Pen.Color = Outline;
        Canvas.Brush.Color = Inside;
    }

    static TColor Expected(int x, int y, int l, int t, int r, int b)
    {
        if (x < l || x >= r || y < t || y >= b)
            return Ground;
        if (x == l || x == r - 1 || y == t || y == b - 1)
            return Outline;
        return Inside;
    }

    void ExpectRectangle(int l, int t, int r, int b)
    {
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                ASSERT_EQ(Image.pixel(x, y), Expected(x, y, l, t, r, b))
                    << "pixel " << x << "," << y << " of " << l << "," << t << "," << r << "," << b;
    }

    QImage Image;
    TCanvas Canvas;
};

TEST_F(CanvasTest, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    Canvas.Rectangle(2, 3, 9, 10);
    ExpectRectangle(2, 3, 9, 10);
}

TEST_F(CanvasTest, RectangleIsClippedToThePicture)
{
    const std::array<std::array<int, 4>, 5> cases{{
        {-1, -1, 6, 6},   // outline above and left lies outside
        {15, 5, 22, 12},  // outline below and right lies outside
        {-5, -5, 30, 30}, // all outline outside: only inside
        {17, 7, 21, 11},  // the last 3 x 3 pixels: outline left and top only
        {-3, 2, 0, 5},    // wholly outside
    }};
    for (const auto& c : cases) {
        Image.fill(Ground);
        Canvas.Rectangle(c[0], c[1], c[2], c[3]);
        ExpectRectangle(c[0], c[1], c[2], c[3]);
    }
}

TEST_F(CanvasTest, NarrowAndEmptyRectangles)
{
    const std::array<std::array<int, 4>, 4> cases{{
        {4, 2, 5, 8}, // one pixel wide: only the pen
        {4, 2, 6, 8}, // two wide: no inside
        {4, 2, 4, 8}, // no width: nothing
        {4, 2, 3, 8}, // reversed: nothing
    }};
    for (const auto& c : cases) {
        Image.fill(Ground);
        Canvas.Rectangle(c[0], c[1], c[2], c[3]);
        ExpectRectangle(c[0], c[1], c[2], c[3]);
    }
}

TEST_F(CanvasTest, ReportsTheChangedAreaOncePerBatch)
{
    int changes = 0;
    Canvas.OnChange = [&] { ++changes; };
    Canvas.Rectangle(2, 2, 5, 5);
    Canvas.Rectangle(10, 1, 12, 3);
    Canvas.Rectangle(-4, 0, -1, 3); // outside: changes nothing
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Canvas.TakeChanged(), (TRect{2, 1, 12, 5}));
    EXPECT_TRUE(Canvas.TakeChanged().IsEmpty());

    Canvas.FillRect({0, 0, 1, 1});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Image.pixel(0, 0), Inside);
}

// A copy of the picture (a snapshot a caller keeps) shares its pixels until one side
// writes: the canvas must draw into its own image and leave the copy as it was, even
// once the image has moved to pixels of its own and the copy is gone.
TEST_F(CanvasTest, DrawsIntoItsOwnImageWhateverCopiesOfItDo)
{
    QImage snapshot = Image;
    Canvas.Rectangle(2, 2, 6, 6);
    EXPECT_EQ(snapshot.pixel(3, 3), Ground) << "the copy changed with the image";
    ExpectRectangle(2, 2, 6, 6);

    Image.fill(Ground);
    {
        const QImage kept = Image;
        Image.setPixel(0, 0, Ground); // the image detaches from the copy, which then ends
    }
    Canvas.Rectangle(1, 1, 9, 5);
    ExpectRectangle(1, 1, 9, 5);
}

// A batch writes the same pixels as single shapes do; once it has closed, a copy of
// the picture is left alone by the shapes that follow.
TEST_F(CanvasTest, ABatchDrawsTheSameAndEndsWithIt)
{
    QImage single(Image.size(), QImage::Format_RGB32);
    single.fill(Ground);
    TCanvas one(single);
    one.Pen.Color = Outline;
    for (const auto& r : {TRect{2, 2, 6, 6}, TRect{-1, 4, 12, 9}, TRect{15, -2, 25, 3}}) {
        one.Brush.Color = r.Left < 0 ? clGreen : Inside;
        one.Rectangle(r);
    }
    {
        const TCanvas::TBatch batch(Canvas);
        const TCanvas::TBatch inner(Canvas);
        for (const auto& r : {TRect{2, 2, 6, 6}, TRect{-1, 4, 12, 9}, TRect{15, -2, 25, 3}}) {
            Canvas.Brush.Color = r.Left < 0 ? clGreen : Inside;
            Canvas.Rectangle(r);
        }
    }
    EXPECT_EQ(Image, single);

    const QImage snapshot = Image;
    Canvas.Brush.Color = Later;
    Canvas.FillRect({0, 0, 20, 10});
    EXPECT_EQ(snapshot, single) << "the copy changed with the image";
    EXPECT_EQ(Image.pixel(10, 5), Later);
}

} // namespace
