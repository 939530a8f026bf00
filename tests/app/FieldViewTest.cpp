#include "FormFixture.h"

#include <array>

using namespace zirpax;
using namespace zirpax::forms;

namespace {

// A field whose states follow a pattern with every letter, and one that is none.
class FieldViewTest : public FormTest
{
protected:
    static constexpr std::array<char, 5> Letters{'g', 'd', 'b', 'n', 'q'};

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
    for (int y = 0; y < 357; ++y)
        for (int x = 0; x < 357; ++x) {
            const bool line = x % 6 == 5 || y % 6 == 5;
            const TColor expected = line ? clSilver : ColourOf(PatternAt(y / 6, x / 6));
            ASSERT_EQ(Picture().pixel(x, y), expected) << "pixel " << x << "," << y;
        }
}

TEST_F(FieldViewTest, CellsOnTheLastRowAndColumnShowOnlyTheirVisiblePart)
{
    struct Case
    {
        int X, Y;
        int Width, Height; // visible inside of the square, in pixels
    };
    const Case cases[] = {{10, 20, 5, 5}, {59, 20, 5, 3}, {10, 59, 3, 5}, {59, 59, 3, 3}};
    for (const Case& c : cases) {
        for (auto& column : Simulation.Field)
            for (TCell& cell : column)
                cell.State = StateUntouched;
        Simulation.Field[c.X][c.Y].State = StateCarrier;
        Form->PaintField();
        int red = 0;
        int left = 357, top = 357;
        for (int y = 0; y < 357; ++y)
            for (int x = 0; x < 357; ++x)
                if (Picture().pixel(x, y) == clRed) {
                    ++red;
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        EXPECT_EQ(red, c.Width * c.Height) << c.X << "," << c.Y;
        EXPECT_EQ(left, 6 * c.Y) << c.X << "," << c.Y;
        EXPECT_EQ(top, 6 * c.X) << c.X << "," << c.Y;
        // The outline around it is silver, as far as it is visible.
        EXPECT_EQ(Picture().pixel(6 * c.Y - 1, 6 * c.X - 1), clSilver);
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
    EXPECT_EQ(Picture().pixel(355, 1), clRed);
    EXPECT_EQ(Picture().pixel(1, 355), clGreen);
    EXPECT_EQ(Picture().pixel(1, 1), clWhite);
    EXPECT_EQ(Picture().pixel(355, 355), clWhite);
}

TEST_F(FieldViewTest, PaintCellWithALetterOutsideTheTableKeepsTheBrush)
{
    Form->DrawGrid1->Canvas().Brush.Color = clGreen;
    Form->PaintCell(Form->DrawGrid1->CellRect(3, 4), 'q');
    EXPECT_EQ(Shown(3, 4), clGreen);
    // The field never passes such a letter on: it is painted white.
    Simulation.Field[3][4].State = 'q';
    Form->PaintField();
    EXPECT_EQ(Shown(3, 4), clWhite);
}

TEST_F(FieldViewTest, TheProgramsSquaresOutlineWithTheGridsOwnPen)
{
    Form->PaintCell(Form->DrawGrid1->CellRect(20, 10), StateCarrier);
    // Cell (20, 10) lies at row 20, column 10: the 7 x 7 square from 59, 119.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Picture().pixel(59 + i, 119), clSilver);
        EXPECT_EQ(Picture().pixel(59 + i, 125), clSilver);
        EXPECT_EQ(Picture().pixel(59, 119 + i), clSilver);
        EXPECT_EQ(Picture().pixel(65, 119 + i), clSilver);
    }
    EXPECT_EQ(Picture().pixel(60, 120), clRed);
    EXPECT_EQ(Picture().pixel(64, 124), clRed);
    EXPECT_EQ(Picture().pixel(66, 120), clWindow);
}

} // namespace
