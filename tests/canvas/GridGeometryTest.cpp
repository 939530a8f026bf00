// The cell at a pixel, against the cell rectangles it inverts, on the field's grid:
// 60 x 60 cells of 5 x 5 pixels with 1-pixel lines, in a client area of 357 x 357.
#include "canvas/GridGeometry.h"

#include <gtest/gtest.h>

using zirpax::canvas::TGridGeometry;

namespace {

const TGridGeometry Field{.ColCount = 60,
                          .RowCount = 60,
                          .ColWidth = 5,
                          .RowHeight = 5,
                          .LineWidth = 1,
                          .ClientWidth = 357,
                          .ClientHeight = 357};

// Every pixel of the client area belongs to the cell whose rectangle holds it, or
// whose grid lines to its right and below do.
TEST(GridGeometry, EveryPixelBelongsToTheCellWhoseRectangleOrLinesHoldIt)
{
    for (int y = 0; y < Field.ClientHeight; ++y)
        for (int x = 0; x < Field.ClientWidth; ++x) {
            const auto cell = Field.CellAt(x, y);
            ASSERT_TRUE(cell) << x << "," << y;
            const auto r = Field.CellRect(cell->Col, cell->Row);
            ASSERT_GE(x, r.Left) << x << "," << y;
            ASSERT_GE(y, r.Top) << x << "," << y;
            ASSERT_LE(x, r.Right) << x << "," << y; // Right itself is the line
            ASSERT_LE(y, r.Bottom) << x << "," << y;
        }
}

struct PointCase
{
    const char* What;
    int X, Y;
    std::optional<TGridGeometry::TCell> Cell;
};

void PrintTo(const PointCase& c, std::ostream* os)
{
    *os << c.What;
}

class CellAt : public testing::TestWithParam<PointCase>
{
};

TEST_P(CellAt, IsTheCellOrNone)
{
    EXPECT_EQ(Field.CellAt(GetParam().X, GetParam().Y), GetParam().Cell);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Points, CellAt, testing::Values(
    PointCase{"TopLeftPixel",            0,   0,   TGridGeometry::TCell{0, 0}},
    PointCase{"LastPixelOfTheFirstCell", 4,   4,   TGridGeometry::TCell{0, 0}},
    PointCase{"LineRightOfTheFirstCell", 5,   0,   TGridGeometry::TCell{0, 0}},
    PointCase{"FirstPixelOfTheSecond",   6,   0,   TGridGeometry::TCell{1, 0}},
    PointCase{"ColumnAndRowApart",       13,  31,  TGridGeometry::TCell{2, 5}},
    PointCase{"TheCutLastCell",          356, 356, TGridGeometry::TCell{59, 59}},
    PointCase{"LeftOfTheClientArea",     -1,  0,   std::nullopt},
    PointCase{"AboveTheClientArea",      0,   -1,  std::nullopt},
    PointCase{"RightOfTheClientArea",    357, 0,   std::nullopt},
    PointCase{"BelowTheClientArea",      0,   357, std::nullopt}),
    [](const testing::TestParamInfo<PointCase>& p) { return std::string(p.param.What); });
// clang-format on

// A client area wider than the grid: past the last column there is no cell.
TEST(GridGeometry, PastTheLastColumnThereIsNoCell)
{
    TGridGeometry small{.ColCount = 2,
                        .RowCount = 2,
                        .ColWidth = 5,
                        .RowHeight = 5,
                        .LineWidth = 1,
                        .ClientWidth = 40,
                        .ClientHeight = 40};
    EXPECT_EQ(small.CellAt(11, 0), (TGridGeometry::TCell{1, 0}));
    EXPECT_EQ(small.CellAt(12, 0), std::nullopt);
    EXPECT_EQ(small.CellAt(0, 12), std::nullopt);
}

} // namespace
