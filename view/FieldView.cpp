#include "FieldView.h"

namespace zirpax::view {

std::optional<canvas::TColor> StateColour(char letter)
{
    switch (letter) {
    case StateCarrier:
        return canvas::clRed;
    case StateDenier:
        return canvas::clGreen;
    case StatePassive:
        return canvas::clAqua;
    case StateUntouched:
        return canvas::clWhite;
    default:
        return std::nullopt;
    }
}

void PaintCell(canvas::TCanvas& canvas, const canvas::TRect& R, char letter)
{
    if (const auto colour = StateColour(letter))
        canvas.Brush.Color = *colour;
    // Across and down exchanged: the cell of column X, row Y is drawn at row X,
    // column Y, one pixel larger all round so the outline lies on the grid lines.
    canvas.Rectangle(R.Top - 1, R.Left - 1, R.Bottom + 1, R.Right + 1);
}

void PaintStart(canvas::TCanvas& canvas, const canvas::TGridGeometry& grid, const TSimulation& s)
{
    const canvas::TCanvas::TBatch batch(canvas);
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y)
            PaintCell(canvas, grid.CellRect(X, Y), StateUntouched);
    const TPerson& anton = Anton(s);
    const TPerson& berta = Berta(s);
    PaintCell(canvas, grid.CellRect(anton.X, anton.Y), StateCarrier);
    PaintCell(canvas, grid.CellRect(berta.X, berta.Y), StatePassive);
}

void PaintField(canvas::TCanvas& canvas, const canvas::TGridGeometry& grid, const TSimulation& s)
{
    const canvas::TCanvas::TBatch batch(canvas);
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y) {
            const char state = s.Field[X][Y].State;
            const bool known =
                state == StateCarrier || state == StateDenier || state == StatePassive;
            PaintCell(canvas, grid.CellRect(X, Y), known ? state : StateUntouched);
        }
}

namespace {

// The canvas is built on the image, so the image is made first.
QImage ClientImage()
{
    QImage image(FieldGrid.ClientWidth, FieldGrid.ClientHeight, QImage::Format_RGB32);
    image.fill(canvas::clSilver);
    return image;
}

} // namespace

TFieldPicture::TFieldPicture() : Picture(ClientImage()), Canvas(Picture)
{
    canvas::DrawPlainGrid(Canvas, FieldGrid);
}

} // namespace zirpax::view
