// Painting a whole field of squares into the draw grid's picture: 3600 rectangles,
// each one pixel larger than its cell with the extents exchanged, as the window does.
#include "canvas/Canvas.h"
#include "canvas/Colors.h"
#include "forms/DrawGrid.h"

#include <array>

#include <QPainter>

#include <benchmark/benchmark.h>

using namespace zirpax::canvas;
using namespace zirpax::forms;

namespace {

constexpr std::array<TColor, 4> Colours{clRed, clGreen, clAqua, clWhite};

TColor ColourAt(int x, int y)
{
    return Colours[static_cast<std::size_t>((x * 7 + y * 3) % 4)];
}

// A grid of the main window's shape: 60 x 60 cells of 5 x 5 pixels, 361 pixels
// square. Shown (off the screen), as a hidden widget does not take its size yet.
void Shape(TDrawGrid& grid)
{
    grid.setAttribute(Qt::WA_DontShowOnScreen);
    grid.resize(361, 361);
    grid.show();
    grid.SetColCount(60);
    grid.SetRowCount(60);
    grid.SetDefaultColWidth(5);
    grid.SetDefaultRowHeight(5);
    grid.SetGridLineWidth(1);
}

// Every square of the field, each with its border, as the window paints them.
void PaintSquares(const TDrawGrid& grid, TCanvas& canvas)
{
    for (int x = 0; x < grid.ColCount(); ++x)
        for (int y = 0; y < grid.RowCount(); ++y) {
            const TRect r = grid.CellRect(x, y);
            canvas.Brush.Color = ColourAt(x, y);
            canvas.Rectangle(r.Top - 1, r.Left - 1, r.Bottom + 1, r.Right + 1);
        }
}

// The field as the window paints it: one batch of 3600 squares.
void BM_GridCanvasSquares3600(benchmark::State& state)
{
    TDrawGrid grid;
    Shape(grid);
    TCanvas& canvas = grid.Canvas();
    for (auto _ : state) {
        const TCanvas::TBatch batch(canvas);
        PaintSquares(grid, canvas);
        benchmark::DoNotOptimize(grid.Image().constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 3600);
}
BENCHMARK(BM_GridCanvasSquares3600)->Unit(benchmark::kMicrosecond);

// The same squares outside a batch, each looking up the image's pixels for itself.
void BM_GridCanvasSquares3600Unbatched(benchmark::State& state)
{
    TDrawGrid grid;
    Shape(grid);
    TCanvas& canvas = grid.Canvas();
    for (auto _ : state) {
        PaintSquares(grid, canvas);
        benchmark::DoNotOptimize(grid.Image().constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 3600);
}
BENCHMARK(BM_GridCanvasSquares3600Unbatched)->Unit(benchmark::kMicrosecond);

// For scale: the same squares through QPainter, the way the canvas does not draw.
void BM_QPainterSquares3600(benchmark::State& state)
{
    TDrawGrid grid;
    Shape(grid);
    QImage image(grid.Image().size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setPen(QColor(clSilver));
        for (int x = 0; x < grid.ColCount(); ++x)
            for (int y = 0; y < grid.RowCount(); ++y) {
                const TRect r = grid.CellRect(x, y);
                painter.setBrush(QColor(ColourAt(x, y)));
                // QPainter's outline of a w x h rectangle covers w + 1 x h + 1 pixels.
                painter.drawRect(r.Top - 1, r.Left - 1, r.Height() + 1, r.Width() + 1);
            }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 3600);
}
BENCHMARK(BM_QPainterSquares3600)->Unit(benchmark::kMicrosecond);

} // namespace
