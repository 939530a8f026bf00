#include "forms/DrawGrid.h"

#include "WindowTesting.h"
#include "forms/Colors.h"
#include "forms/Edit.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace zirpax::forms;

namespace {

bool OnGridLine(int x, int y)
{
    return x % 6 == 5 || y % 6 == 5;
}

// The grid as a window shows it, with an edit box to take the focus away.
class DrawGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Other = new TEdit(&Window);
        Other->setGeometry(0, 0, 40, 24);
        Grid = new TDrawGrid(&Window);
        Grid->setGeometry(50, 10, 361, 361);
        Window.resize(450, 400);
        Other->setFocus();
        ASSERT_TRUE(ShowActive(Window));
    }

    // Every pixel of the cell's 5 x 5 (or cut) rectangle.
    int CountInCell(int col, int row, TColor color) const
    {
        const TRect r = Grid->CellRect(col, row);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += Grid->Image().pixel(x, y) == color;
        return n;
    }

    QWidget Window;
    TEdit* Other = nullptr;
    TDrawGrid* Grid = nullptr;
};

TEST_F(DrawGridTest, CellRectanglesAreSixPixelsApartAndCutAtTheClientEdge)
{
    struct Case
    {
        int Col, Row;
        TRect Rect;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 5, 5}},
        {1, 0, {6, 0, 11, 5}},
        {0, 1, {0, 6, 5, 11}},
        {58, 58, {348, 348, 353, 353}},
        {59, 0, {354, 0, 357, 5}},
        {0, 59, {0, 354, 5, 357}},
        {59, 59, {354, 354, 357, 357}},
        {-1, 0, {}},
        {0, 60, {}},
        {60, 60, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grid->CellRect(c.Col, c.Row), c.Rect) << c.Col << "," << c.Row;
}

TEST_F(DrawGridTest, HasA357PixelClientAreaInsideItsBorder)
{
    EXPECT_EQ(Grid->size(), QSize(361, 361));
    EXPECT_EQ(Grid->Image().size(), QSize(357, 357));
}

TEST_F(DrawGridTest, StartsAsAPlainGridWithTheCurrentCellSelected)
{
    for (int y = 0; y < 357; ++y)
        for (int x = 0; x < 357; ++x) {
            const TColor expected =
                OnGridLine(x, y) ? clSilver : (x < 5 && y < 5 ? clHighlight : clWindow);
            ASSERT_EQ(Grid->Image().pixel(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(Grid->Canvas().Pen.Color, clSilver);
    EXPECT_EQ(Grid->Canvas().Pen.Width, 1);
}

TEST_F(DrawGridTest, TheFocusGivesTheCurrentCellADottedFrameOnTheBackground)
{
    Grid->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(CountInCell(0, 0, clHighlight), 0);
    EXPECT_EQ(CountInCell(0, 0, clBlack), 8); // every other of the 16 edge pixels
    EXPECT_EQ(CountInCell(0, 0, clWindow), 25 - 8);

    Other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(CountInCell(0, 0, clHighlight), 25);
}

TEST_F(DrawGridTest, AClickMovesTheCurrentCellAndWipesBothCells)
{
    Grid->Canvas().Brush.Color = clRed;
    for (const auto& [col, row] : {std::pair{0, 0}, std::pair{20, 10}})
        Grid->Canvas().FillRect(Grid->CellRect(col, row));

    // The cell of column 20, row 10 lies at client pixels 120..124, 60..64.
    QTest::mouseClick(Grid, Qt::LeftButton, Qt::NoModifier, QPoint(2 + 122, 2 + 62));
    EXPECT_EQ(QApplication::focusWidget(), Grid);
    EXPECT_EQ(Grid->Col(), 20);
    EXPECT_EQ(Grid->Row(), 10);
    EXPECT_EQ(CountInCell(0, 0, clWindow), 25);
    EXPECT_EQ(CountInCell(20, 10, clRed), 0);
    EXPECT_EQ(CountInCell(20, 10, clBlack), 8);
}

TEST_F(DrawGridTest, ArrowKeysMoveTheCurrentCellWithinTheGrid)
{
    Grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Grid, Qt::Key_Right);
    QTest::keyClick(Grid, Qt::Key_Down);
    QTest::keyClick(Grid, Qt::Key_Down);
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_EQ(Grid->Row(), 2);
    QTest::keyClick(Grid, Qt::Key_End);
    QTest::keyClick(Grid, Qt::Key_Right);
    EXPECT_EQ(Grid->Col(), 59);
    QTest::keyClick(Grid, Qt::Key_Home);
    QTest::keyClick(Grid, Qt::Key_Left);
    QTest::keyClick(Grid, Qt::Key_Up);
    QTest::keyClick(Grid, Qt::Key_Up);
    QTest::keyClick(Grid, Qt::Key_Up);
    EXPECT_EQ(Grid->Col(), 0);
    EXPECT_EQ(Grid->Row(), 0);
    EXPECT_EQ(CountInCell(59, 2, clWindow), 15); // the partial cell, plain again
}

TEST_F(DrawGridTest, KeepsItsPictureWhenTheWindowIsHiddenRestoredOrResized)
{
    Grid->Canvas().Brush.Color = clGreen;
    Grid->Canvas().Rectangle(100, 100, 200, 150);
    const QImage painted = Grid->Image().copy();

    Window.hide();
    ASSERT_TRUE(ShowActive(Window));
    Window.showMinimized();
    Window.showNormal();
    Window.resize(600, 500);
    QApplication::processEvents();

    EXPECT_EQ(Grid->Image(), painted);
    const QImage onScreen = Grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(onScreen.copy(2, 2, 357, 357), painted);
}

} // namespace
