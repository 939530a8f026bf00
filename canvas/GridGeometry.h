#pragma once

#include "Canvas.h"
#include "Rect.h"

#include <algorithm>
#include <optional>

namespace zirpax::canvas {

// The shape of a grid of equal cells and the client area it is shown in: what a draw
// grid computes its cell rectangles from. A picture of a grid made without a window
// takes the same numbers and gets the same rectangles.
struct TGridGeometry
{
    // A draw grid's own defaults, until a form description sets its shape.
    int ColCount = 5;
    int RowCount = 5;
    int ColWidth = 64;
    int RowHeight = 24;
    int LineWidth = 1;
    int ClientWidth = 0;
    int ClientHeight = 0;

    // The cell's rectangle in client pixels, cut at the client area's edge; empty
    // (all zero) for a cell outside the grid or wholly out of view.
    TRect CellRect(int col, int row) const
    {
        if (col < 0 || col >= ColCount || row < 0 || row >= RowCount)
            return {};
        const int left = col * (ColWidth + LineWidth);
        const int top = row * (RowHeight + LineWidth);
        if (left >= ClientWidth || top >= ClientHeight)
            return {};
        return {left, top, std::min(left + ColWidth, ClientWidth),
                std::min(top + RowHeight, ClientHeight)};
    }

    struct TCell
    {
        int Col = 0;
        int Row = 0;
        friend bool operator==(const TCell&, const TCell&) = default;
    };

    // The cell at a client pixel, the inverse of CellRect: a pixel of a cell's
    // rectangle or of the grid lines to its right and below belongs to that cell. None
    // outside the client area or past the last column or row.
    std::optional<TCell> CellAt(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= ClientWidth || y >= ClientHeight)
            return std::nullopt;
        const TCell cell{x / (ColWidth + LineWidth), y / (RowHeight + LineWidth)};
        if (cell.Col >= ColCount || cell.Row >= RowCount)
            return std::nullopt;
        return cell;
    }

    friend bool operator==(const TGridGeometry&, const TGridGeometry&) = default;
};

// The plain grid on a canvas of the client area's size: lines in clSilver, every cell
// in the background colour clWindow. The pen is left as the lines were drawn with; the
// program's own rectangles outline with it.
void DrawPlainGrid(TCanvas& canvas, const TGridGeometry& grid);

} // namespace zirpax::canvas
