/*
 * Tests the drawing grid by its geometry, its pixels and its response to mouse and keys. The tests
 * read the picture the grid keeps, whose coordinates are those of CellRect and start inside the
 * border, and count or compare colours in it. Positions for mouse clicks are counted from the
 * widget's corner instead, so the border width is added to them. The current cell is solid while
 * the grid lacks the focus and has a dotted frame when it has it, which is why the fixture gives
 * the focus to an edit box first.
 */
#include "forms/DrawGrid.h"

#include "WindowTesting.h"
#include "canvas/Colors.h"
#include "forms/Edit.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace zirpax::canvas;
using namespace zirpax::forms;

namespace {

// The plain grid: the background, the current cell in the selection colour.
QRgb PlainCell(int col, int row)
{
    return col == 0 && row == 0 ? clHighlight : clWindow;
}

// The grid as the main window has it (60 x 60 cells of 5 x 5 pixels, 361 pixels
// square with its border), with an edit box to take the focus away.
class DrawGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Other = new TEdit(&Window);
        Other->setGeometry(0, 0, 40, 24);
        Grid = new TDrawGrid(&Window);
        // The border takes 2 pixels on each side and leaves 357, while 60 cells of 5 and 59 lines
        // of 1 need 359. The last column and row are therefore cut to 3 pixels.
        Grid->setGeometry(50, 10, 361, 361);
        Grid->SetColCount(60);
        Grid->SetRowCount(60);
        Grid->SetDefaultColWidth(5);
        Grid->SetDefaultRowHeight(5);
        Grid->SetGridLineWidth(1);
        Window.resize(450, 400);
        // Keeps the focus off the grid, so each test begins with the current cell filled in the
        // selection colour.
        Other->setFocus();
        ASSERT_TRUE(ShowActive(Window));
    }

    // Every pixel of the cell's 5 x 5 (or cut) rectangle.
    int CountInCell(int col, int row, TColor color) const
    {
        // Right and Bottom lie just outside the cell. A cell beyond the grid has an empty
        // rectangle and gives 0 for any colour.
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
    // A cell starts at 6 times its index, 5 for the cell and 1 for the line: 59 * 6 = 354, and 354
    // + 5 is cut to 357. An index of -1 or 60 lies outside and gives an empty rectangle.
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

TEST_F(DrawGridTest, ItsPictureIsTheClientAreaInsideTheBorder)
{
    EXPECT_EQ(Grid->Image().size(), Grid->size() - QSize(2, 2) * TDrawGrid::BorderWidth);
}

TEST_F(DrawGridTest, StartsAsAPlainGridWithTheCurrentCellSelected)
{
    EXPECT_TRUE(SamePicture(Grid->Image(), GridPicture(*Grid, PlainCell)));
    EXPECT_EQ(Grid->Canvas().Pen.Color, clSilver);
    EXPECT_EQ(Grid->Canvas().Pen.Width, 1);
}

// The shape comes from the properties: other counts, sizes and line widths give other
// cells, and the plain grid is drawn anew.
TEST_F(DrawGridTest, ItsShapeFollowsItsProperties)
{
    Grid->SetColCount(3);
    Grid->SetRowCount(2);
    Grid->SetDefaultColWidth(10);
    Grid->SetDefaultRowHeight(7);
    Grid->SetGridLineWidth(2);
    EXPECT_EQ(Grid->CellRect(0, 0), (TRect{0, 0, 10, 7}));
    // The pitch is now 10 + 2 = 12 across and 7 + 2 = 9 down, so the cell starts at 2 * 12 = 24
    // and 1 * 9 = 9.
    EXPECT_EQ(Grid->CellRect(2, 1), (TRect{24, 9, 34, 16}));
    EXPECT_EQ(Grid->CellRect(3, 0), TRect{});
    EXPECT_EQ(Grid->CellRect(0, 2), TRect{});
    // Built pixel by pixel, without CellRect, so that a mistake there cannot hide itself. The area
    // beyond the last cell stays in the line colour.
    QImage expected(Grid->Image().size(), QImage::Format_RGB32);
    expected.fill(clSilver);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            for (int y = 9 * row; y < 9 * row + 7; ++y)
                for (int x = 12 * col; x < 12 * col + 10; ++x)
                    expected.setPixel(x, y, PlainCell(col, row));
    EXPECT_TRUE(SamePicture(Grid->Image(), expected));

    // A click goes to the cell under it, by the new pitch.
    QTest::mouseClick(Grid, Qt::LeftButton, Qt::NoModifier,
                      QPoint(TDrawGrid::BorderWidth + 25, TDrawGrid::BorderWidth + 10));
    // Pixel 25 lies in column 2, which covers 24 to 33, and pixel 10 in row 1, which covers 9 to
    // 15. With the old pitch of 6 it would have been column 4.
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Grid->Row(), 1);
}

TEST_F(DrawGridTest, TheFocusGivesTheCurrentCellADottedFrameOnTheBackground)
{
    Grid->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(CountInCell(0, 0, clHighlight), 0);
    EXPECT_EQ(CountInCell(0, 0, clBlack), 8); // every other of the 16 edge pixels
    // The 9 inner pixels and the other 8 on the edge show the background.
    EXPECT_EQ(CountInCell(0, 0, clWindow), 25 - 8);

    Other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(CountInCell(0, 0, clHighlight), 25);
}

TEST_F(DrawGridTest, AClickMovesTheCurrentCellAndWipesBothCells)
{
    // Both cells are painted red first, otherwise it could not be seen that the move wipes what
    // the program had drawn there.
    Grid->Canvas().Brush.Color = clRed;
    for (const auto& [col, row] : {std::pair{0, 0}, std::pair{20, 10}})
        Grid->Canvas().FillRect(Grid->CellRect(col, row));

    // Two pixels in from the cell's corner is the middle of a 5 x 5 cell.
    const TRect target = Grid->CellRect(20, 10);
    QTest::mouseClick(
        Grid, Qt::LeftButton, Qt::NoModifier,
        QPoint(TDrawGrid::BorderWidth + target.Left + 2, TDrawGrid::BorderWidth + target.Top + 2));
    EXPECT_EQ(QApplication::focusWidget(), Grid);
    EXPECT_EQ(Grid->Col(), 20);
    EXPECT_EQ(Grid->Row(), 10);
    EXPECT_EQ(CountInCell(0, 0, clWindow), 25);
    EXPECT_EQ(CountInCell(20, 10, clRed), 0);
    // The click also gives the grid the focus, so the new cell gets the dotted frame instead of
    // the solid fill.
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
    // End jumps to the last column, and the Right after it has nowhere to go. Home and Left below
    // do the same at the other edge.
    QTest::keyClick(Grid, Qt::Key_End);
    QTest::keyClick(Grid, Qt::Key_Right);
    EXPECT_EQ(Grid->Col(), 59);
    QTest::keyClick(Grid, Qt::Key_Home);
    QTest::keyClick(Grid, Qt::Key_Left);
    QTest::keyClick(Grid, Qt::Key_Up);
    QTest::keyClick(Grid, Qt::Key_Up);
    // The third Up comes when row 0 has already been reached from row 2, and must change nothing.
    QTest::keyClick(Grid, Qt::Key_Up);
    EXPECT_EQ(Grid->Col(), 0);
    EXPECT_EQ(Grid->Row(), 0);
    // Column 59 is cut to 3 pixels, so this cell has 3 * 5 = 15. It was the current cell after
    // End, and leaving it must restore the whole visible part.
    const TRect partial = Grid->CellRect(59, 2);
    EXPECT_EQ(CountInCell(59, 2, clWindow), partial.Width() * partial.Height()); // plain again
}

TEST_F(DrawGridTest, KeepsItsPictureWhenTheWindowIsHiddenRestoredOrResized)
{
    Grid->Canvas().Brush.Color = clGreen;
    Grid->Canvas().Rectangle(100, 100, 200, 150);
    // A copy with its own pixels, to compare with after the window has been through its changes.
    const QImage painted = Grid->Image().copy();

    Window.hide();
    ASSERT_TRUE(ShowActive(Window));
    Window.showMinimized();
    Window.showNormal();
    Window.resize(600, 500);
    // Lets pending resize and paint events arrive first, as they are what could spoil the picture.
    QApplication::processEvents();

    EXPECT_EQ(Grid->Image(), painted);
    // Also checks what the widget paints, not just the picture it keeps. The format is converted
    // because QImage treats images of different formats as unequal, and the border is cut off
    // because grab includes it.
    const QImage onScreen = Grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int border = TDrawGrid::BorderWidth;
    EXPECT_EQ(onScreen.copy(QRect(QPoint(border, border), painted.size())), painted);
}

} // namespace
