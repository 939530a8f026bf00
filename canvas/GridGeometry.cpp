/*
 * Paints the whole client area in the line colour and then the cells over it, so the grid lines
 * are the strips the cells leave uncovered.
 */
#include "GridGeometry.h"

namespace zirpax::canvas {

void DrawPlainGrid(TCanvas& canvas, const TGridGeometry& grid)
{
    const TCanvas::TBatch batch(canvas);
    canvas.Brush.Color = clSilver;
    canvas.FillRect({0, 0, grid.ClientWidth, grid.ClientHeight});
    canvas.Brush.Color = clWindow;
    for (int row = 0; row < grid.RowCount; ++row)
        for (int col = 0; col < grid.ColCount; ++col)
            canvas.FillRect(grid.CellRect(col, row));
    canvas.Pen = {clSilver, grid.LineWidth};
}

} // namespace zirpax::canvas
