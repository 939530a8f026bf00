/*
 * Compares the pictures TFieldPicture paints, for a run's start and for a whole field, with ones
 * that Expected works out from a function giving the state of each square. Expected sets every
 * pixel by itself, so a shifted line or swapped axes in the view show as a difference.
 */
#include "StateColours.h"
#include "simulation/Simulation.h"
#include "tests/canvas/SamePicture.h"
#include "view/FieldView.h"

#include <memory>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

// The picture worked out pixel by pixel: every sixth line silver, and the pixel at
// (x, y) inside the square of row X = y / 6, column Y = x / 6.
QImage Expected(const std::function<char(int X, int Y)>& state)
{
    // 60 squares of 6 pixels would take 360, but the picture ends at 357: row and column 59 show
    // just pixels 354 to 356 and have no silver line after them.
    QImage image(357, 357, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           x % 6 == 5 || y % 6 == 5 ? qRgb(192, 192, 192)
                                                    : ExpectedColour(state(y / 6, x / 6)));
    return image;
}

TEST(FieldPicture, StartShowsAntonRedAndBertaAquaOnWhite)
{
    struct Case
    {
        int AntonX, AntonY, BertaX, BertaY;
    };
    // Unequal coordinates would show a swapped row and column; two of the cases put Anton and
    // Berta on one cell.
    const Case cases[] = {
        {0, 0, 59, 59}, {0, 59, 59, 0}, {59, 59, 59, 59}, {20, 30, 20, 30}, {59, 3, 4, 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.AntonX << "," << c.AntonY << " " << c.BertaX << "," << c.BertaY);
        const auto s = std::make_unique<TSimulation>();
        StartRun(*s, TStartValues(10, c.AntonX, c.AntonY, c.BertaX, c.BertaY));
        view::TFieldPicture picture;
        picture.PaintStart(*s);
        const auto state = [&](int X, int Y) {
            if (X == c.BertaX && Y == c.BertaY)
                return StatePassive; // painted last, so a shared cell ends aqua
            return X == c.AntonX && Y == c.AntonY ? StateCarrier : StateUntouched;
        };
        EXPECT_TRUE(SamePicture(picture.Image(), Expected(state)));
    }
}

TEST(FieldPicture, FieldShowsEveryStateAndUnknownAsWhite)
{
    const auto s = std::make_unique<TSimulation>();
    const char letters[] = {'g', 'd', 'b', 'n', 'q', 0};
    // Equals (X + 3 * Y) % 6, so all six letters turn up and a swap of X and Y is noticed: (1, 0)
    // gives d, (0, 1) gives n.
    const auto pattern = [&](int X, int Y) { return letters[(X * 7 + Y * 3) % 6]; };
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y)
            s->Field[X][Y].State = pattern(X, Y);
    view::TFieldPicture picture;
    picture.PaintField(*s);
    EXPECT_TRUE(SamePicture(picture.Image(), Expected(pattern)));
}

} // namespace
