/*
 * Writes cell states straight into the simulation's field, has the form paint them and checks the
 * pixels of the grid's image, so no simulation step is involved. The picture is transposed: field
 * cell (X, Y) appears at grid row X, column Y, and since CellRect takes the column first, its
 * square is CellRect(Y, X). A change to the field needs a PaintField call before the image is
 * compared, while PaintCell draws one square directly.
 */
#include "FormFixture.h"

#include <array>

using namespace zirpax;
using namespace zirpax::canvas;
using namespace zirpax::forms;

namespace {

// A field whose states follow a pattern with every letter, and one that is none.
class FieldViewTest : public FormTest
{
protected:
    static constexpr std::array<char, 5> Letters{'g', 'd', 'b', 'n', 'q'};

    // A step in X moves the index by 2 and a step in Y by 3 (mod 5), so neighbours differ and a
    // swap of X and Y shows: (1, 0) gives 7 % 5 = 2, 'b', but (0, 1) gives 3, 'n'.
    static char PatternAt(int X, int Y)
    {
        return Letters[static_cast<std::size_t>((X * 7 + Y * 3) % 5)];
    }

    void FillPattern()
    {
        for (int X = 0; X < FieldSize; ++X)
            for (int Y = 0; Y < FieldSize; ++Y)
                Simulation.Field[X][Y].State = PatternAt(X, Y);
    }

    const QImage& Picture() const { return Form->DrawGrid1->Image(); }
};

TEST_F(FieldViewTest, EveryPixelShowsCellXYAtRowXColumnYWithSilverLines)
{
    FillPattern();
    Form->PaintField();
    // Grid column Y, row X shows field cell (X, Y).
    const auto shown = [](int col, int row) { return ExpectedColour(PatternAt(row, col)); };
    EXPECT_TRUE(SamePicture(Picture(), GridPicture(*Form->DrawGrid1, shown)));
}

TEST_F(FieldViewTest, CellsOnTheLastRowAndColumnShowOnlyTheirVisiblePart)
{
    struct Case
    {
        int X, Y;
        int Width, Height; // visible inside of the square, in pixels
    };
    // X picks the row, so X = 59 cuts the height to 3, and Y = 59 cuts the width; (59, 59) loses
    // both.
    const Case cases[] = {{10, 20, 5, 5}, {59, 20, 5, 3}, {10, 59, 3, 5}, {59, 59, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        // The field is shared by the cases, so the carrier of the case before must be cleared or
        // it would widen the rectangle found below.
        for (auto& column : Simulation.Field)
            for (TCell& cell : column)
                cell.State = StateUntouched;
        Simulation.Field[c.X][c.Y].State = StateCarrier;
        Form->PaintField();
        QRect red;
        int count = 0;
        for (int y = 0; y < Picture().height(); ++y)
            for (int x = 0; x < Picture().width(); ++x)
                if (Picture().pixel(x, y) == ExpectedColour(StateCarrier)) {
                    red |= QRect(x, y, 1, 1);
                    ++count;
                }
        const TRect square = Form->DrawGrid1->CellRect(c.Y, c.X);
        EXPECT_EQ(red, QRect(square.Left, square.Top, c.Width, c.Height));
        // The rectangle alone would also fit a square with holes; the count, 5 x 3 = 15 for (59,
        // 20), shows that it is filled.
        EXPECT_EQ(count, c.Width * c.Height);
        // The outline around it is silver, as far as it is visible.
        EXPECT_EQ(Picture().pixel(square.Left - 1, square.Top - 1), clSilver);
    }
}

TEST_F(FieldViewTest, TopRightIsXZeroAndBottomLeftIsYZero)
{
    for (auto& column : Simulation.Field)
        for (TCell& cell : column)
            cell.State = StateUntouched;
    Simulation.Field[0][59].State = StateCarrier;
    Simulation.Field[59][0].State = StateDenier;
    Form->PaintField();
    const TRect topRight = Form->DrawGrid1->CellRect(59, 0);
    const TRect bottomLeft = Form->DrawGrid1->CellRect(0, 59);
    EXPECT_EQ(topRight.Right, Picture().width());
    EXPECT_EQ(bottomLeft.Bottom, Picture().height());
    EXPECT_EQ(Picture().pixel(topRight.Left, topRight.Top), ExpectedColour(StateCarrier));
    EXPECT_EQ(Picture().pixel(bottomLeft.Left, bottomLeft.Top), ExpectedColour(StateDenier));
    EXPECT_EQ(Shown(0, 0), ExpectedColour(StateUntouched));
    EXPECT_EQ(Shown(59, 59), ExpectedColour(StateUntouched));
}

TEST_F(FieldViewTest, PaintCellWithALetterOutsideTheTableKeepsTheBrush)
{
    Form->DrawGrid1->Canvas().Brush.Color = clGreen;
    // PaintCell is given CellRect(X, Y), and the colour is then expected at CellRect(Y, X), where
    // Shown looks.
    Form->PaintCell(Form->DrawGrid1->CellRect(3, 4), 'q');
    EXPECT_EQ(Shown(3, 4), clGreen);
    // The field never passes such a letter on: it is painted white.
    Simulation.Field[3][4].State = 'q';
    Form->PaintField();
    EXPECT_EQ(Shown(3, 4), clWhite);
}

TEST_F(FieldViewTest, TheProgramsSquaresOutlineWithTheGridsOwnPen)
{
    // Cell (20, 10) lies at row 20, column 10: its 5 x 5 inside and the ring of grid
    // line pixels around it.
    Form->PaintCell(Form->DrawGrid1->CellRect(20, 10), StateCarrier);
    const TRect inside = Form->DrawGrid1->CellRect(10, 20);
    for (int y = inside.Top - 1; y <= inside.Bottom; ++y)
        for (int x = inside.Left - 1; x <= inside.Right; ++x) {
            const bool ring =
                x < inside.Left || x >= inside.Right || y < inside.Top || y >= inside.Bottom;
            EXPECT_EQ(Picture().pixel(x, y), ring ? clSilver : ExpectedColour(StateCarrier))
                << x << "," << y;
        }
    // inside.Right is already the ring, so this is the neighbour's first pixel, which painting one
    // square must not touch.
    EXPECT_EQ(Picture().pixel(inside.Right + 1, inside.Top), clWindow);
}

} // namespace
