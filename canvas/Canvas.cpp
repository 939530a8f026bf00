/*
 * Draws clipped rectangles straight into the pixels of a 32-bit image that the canvas points to
 * but does not own. Each drawing call gets the pixels from Pixels(), clips, fills row by row and
 * reports the clipped area to Touch, which gathers it until TakeChanged collects it. An open
 * TBatch lets the calls share one pixel lookup.
 */
#include "Canvas.h"

#include <algorithm>
#include <cassert>

namespace zirpax::canvas {

TCanvas::TCanvas(QImage& image) : Target(&image)
{
    assert(image.format() == QImage::Format_RGB32);
}

// Only the outermost batch looks up the pixels and later clears them, so an inner batch can end
// without taking them from the outer one. The image must not be resized, replaced or copied
// meanwhile, as the stored pointer is not renewed.
TCanvas::TBatch::TBatch(TCanvas& canvas) : Canvas(canvas), Outermost(!canvas.BatchPixels)
{
    if (Outermost)
        Canvas.BatchPixels = Canvas.Pixels();
}

TCanvas::TBatch::~TBatch()
{
    if (Outermost)
        Canvas.BatchPixels.reset();
}

TCanvas::TPixels TCanvas::Pixels()
{
    if (BatchPixels)
        return *BatchPixels;
    // bits() gives the image pixels of its own, parting it from any copy first.
    QImage& image = *Target;
    uchar* const bits = image.bits();
    return {bits, image.bytesPerLine(), image.width(), image.height()};
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    assert(Pen.Width == 1);
    const TPixels pixels = Pixels();
    const int width = pixels.Width;
    const int height = pixels.Height;
    const int x0 = std::max(left, 0);
    const int x1 = std::min(right, width);
    const int y0 = std::max(top, 0);
    const int y1 = std::min(bottom, height);
    if (x0 >= x1 || y0 >= y1)
        return;

    // Rows of the outline are pen from edge to edge; the rows between have the pen at
    // the visible ends and the brush inside.
    const bool topVisible = top >= 0;
    // A rectangle one row high has its top and bottom outline in the same row; the second
    // condition leaves that row to the top edge. rightEdge does the same for one column.
    const bool bottomVisible = bottom <= height && bottom - 1 > top;
    const int middle0 = topVisible ? y0 + 1 : y0;
    const int middle1 = bottomVisible ? y1 - 1 : y1;
    // Clipping the brush span apart from the outline keeps cut-off edges undrawn: with left = -1
    // and right = 5 on a wider image, the brush fills columns 0 to 3, the pen takes column 4, and
    // no left edge appears.
    const int inner0 = std::max(left + 1, 0);
    const int inner1 = std::min(right - 1, width);
    const bool leftEdge = left >= 0;
    const bool rightEdge = right <= width && right - 1 > left;
    if (topVisible)
        std::fill(pixels.Line(top) + x0, pixels.Line(top) + x1, Pen.Color);
    for (int y = middle0; y < middle1; ++y) {
        TColor* line = pixels.Line(y);
        if (inner0 < inner1)
            std::fill(line + inner0, line + inner1, Brush.Color);
        if (leftEdge)
            line[left] = Pen.Color;
        if (rightEdge)
            line[right - 1] = Pen.Color;
    }
    if (bottomVisible)
        std::fill(pixels.Line(bottom - 1) + x0, pixels.Line(bottom - 1) + x1, Pen.Color);
    Touch(x0, y0, x1, y1);
}

void TCanvas::FillRect(const TRect& r)
{
    const TPixels pixels = Pixels();
    const int x0 = std::max(r.Left, 0);
    const int x1 = std::min(r.Right, pixels.Width);
    const int y0 = std::max(r.Top, 0);
    const int y1 = std::min(r.Bottom, pixels.Height);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = y0; y < y1; ++y)
        std::fill(pixels.Line(y) + x0, pixels.Line(y) + x1, Brush.Color);
    Touch(x0, y0, x1, y1);
}

void TCanvas::Touch(int left, int top, int right, int bottom)
{
    // OnChange runs only when the area goes from empty to non-empty, so many drawings cause one
    // call until TakeChanged empties it. Changed is set first, so the callback can already take
    // it.
    if (Changed.IsEmpty()) {
        Changed = {left, top, right, bottom};
        if (OnChange)
            OnChange();
        return;
    }
    // Grows one bounding box, which may cover untouched pixels: 0,0,5,5 and 10,10,15,15 become
    // 0,0,15,15.
    Changed.Left = std::min(Changed.Left, left);
    Changed.Top = std::min(Changed.Top, top);
    Changed.Right = std::max(Changed.Right, right);
    Changed.Bottom = std::max(Changed.Bottom, bottom);
}

TRect TCanvas::TakeChanged()
{
    const TRect r = Changed;
    Changed = {};
    return r;
}

} // namespace zirpax::canvas
