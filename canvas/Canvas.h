#pragma once

#include "Colors.h"
#include "Rect.h"

#include <functional>
#include <optional>

#include <QImage>

namespace zirpax::canvas {

struct TPen
{
    TColor Color = clBlack;
    int Width = 1; // only one-pixel pens are drawn
};

struct TBrush
{
    TColor Color = clWhite;
};

// Draws into an image, a control's or any other. Shapes are written straight into the
// image's pixels, clipped to it: a full field of small squares is thousands of
// rectangles, and QPainter's per-call setup would cost more than the pixels do.
class TCanvas
{
public:
    // The image must outlive the canvas and keep its format (RGB32).
    explicit TCanvas(QImage& image);

    // A batch of drawing: the image's pixels are looked up once as it opens, and every
    // shape until it closes writes through them. While it is open the image must not
    // be copied, resized or replaced. Outside a batch each shape looks the pixels up
    // for itself, which costs more per shape but is always safe. Batches may nest.
    class TBatch
    {
    public:
        explicit TBatch(TCanvas& canvas);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TCanvas& Canvas;
        bool Outermost;
    };

    TPen Pen;
    TBrush Brush;

    // The outline with the pen, the inside filled with the brush; right and bottom
    // exclusive, so the outline lies on columns Left and Right - 1 and rows Top and
    // Bottom - 1. An empty rectangle draws nothing.
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }

    // Fills with the brush, no outline.
    void FillRect(const TRect& r);

    // Called when the first pixel changes after the changed area was last taken, so
    // the owner can schedule one screen update for a whole batch of drawing.
    std::function<void()> OnChange;

    // The bounding box of every pixel changed since the last call; empty if none.
    TRect TakeChanged();

private:
    // Where the image's pixels are. Looked up for every shape or batch, never kept
    // beyond it: a copy of the image shares its pixels until one side writes, and the
    // canvas must write into its own image, never into the copy's (which may be gone
    // by then).
    struct TPixels
    {
        uchar* Bits;
        qsizetype Stride;
        int Width;
        int Height;
        TColor* Line(int y) const { return reinterpret_cast<TColor*>(Bits + y * Stride); }
    };
    TPixels Pixels();
    void Touch(int left, int top, int right, int bottom);

    QImage* Target;
    std::optional<TPixels> BatchPixels; // only while a batch is open
    TRect Changed;
};

} // namespace zirpax::canvas
