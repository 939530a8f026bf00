#pragma once

#include "canvas/Canvas.h"
#include "canvas/Colors.h"
#include "canvas/GridGeometry.h"
#include "canvas/Rect.h"
#include "simulation/Model.h"

#include <array>
#include <optional>

#include <QImage>

namespace zirpax::view {

// The grid the field is shown in: 60 x 60 cells of 5 x 5 pixels with one-pixel lines,
// in the 357 x 357 client area of the window's 361 x 361 draw grid (two pixels of
// border all round). The window's form description sets the same shape on its grid
// (a test holds the two together); a picture painted without the window takes it
// from here.
inline constexpr canvas::TGridGeometry FieldGrid{
    .ColCount = FieldSize,
    .RowCount = FieldSize,
    .ColWidth = 5,
    .RowHeight = 5,
    .LineWidth = 1,
    .ClientWidth = 357,
    .ClientHeight = 357,
};

// The colour of a state letter on the field; none for a letter outside the table.
std::optional<canvas::TColor> StateColour(char letter);

// Every colour a picture of the field can hold: the four states and the grid lines.
inline constexpr std::array<canvas::TColor, 5> FieldColours{
    canvas::clWhite, canvas::clSilver, canvas::clRed, canvas::clGreen, canvas::clAqua};

// The square of the field cell whose grid rectangle (column X, row Y) is R, in the
// colour of the letter (a letter outside the table keeps the brush as it was). It is
// drawn at row X, column Y, one pixel larger all round, outlined with the canvas's pen.
void PaintCell(canvas::TCanvas& canvas, const canvas::TRect& R, char letter);

// The start picture: every square white, then Anton's red and Berta's aqua (aqua when
// they share a cell). The run must have been started.
void PaintStart(canvas::TCanvas& canvas, const canvas::TGridGeometry& grid, const TSimulation& s);

// Every field cell in the colour of its state; a state outside the table is white.
void PaintField(canvas::TCanvas& canvas, const canvas::TGridGeometry& grid, const TSimulation& s);

// The field's grid picture without a window: the plain grid of FieldGrid, then what is
// painted on it, pixel for pixel what the window's grid shows after the same painting.
class TFieldPicture
{
public:
    TFieldPicture();
    TFieldPicture(const TFieldPicture&) = delete;
    TFieldPicture& operator=(const TFieldPicture&) = delete;

    void PaintStart(const TSimulation& s) { view::PaintStart(Canvas, FieldGrid, s); }
    void PaintField(const TSimulation& s) { view::PaintField(Canvas, FieldGrid, s); }

    // The picture, FieldGrid's client size; valid until the next painting.
    const QImage& Image() const { return Picture; }

private:
    QImage Picture;
    canvas::TCanvas Canvas;
};

} // namespace zirpax::view
