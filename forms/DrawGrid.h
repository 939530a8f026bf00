#pragma once

#include "canvas/Canvas.h"
#include "canvas/GridGeometry.h"
#include "canvas/Rect.h"

#include <QImage>
#include <QWidget>

namespace zirpax::forms {

// A grid of equal cells the program paints itself through Canvas(). It keeps its
// picture in an image and shows it from there, so whatever was painted comes back
// when the window is uncovered, restored or resized. It never scrolls.
//
// The grid paints cells of its own only where a draw grid does: at first, for the
// current cell when the focus comes or goes, and for the cells a click or a key
// moves the current cell between. Those cells get the plain background (the
// selection colour for the current cell without the focus, a dotted frame with it).
//
// To a screen reader it is a picture (QAccessible::Graphic) that the program names and
// describes through setAccessibleName and setAccessibleDescription.
class TDrawGrid : public QWidget
{
    Q_OBJECT
    // The grid's shape, as a form description sets it: the number of columns and rows,
    // every cell's width and height, and the width of the lines between the cells.
    // Changing one redraws the plain grid.
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)

public:
    static constexpr int BorderWidth = 2; // sunken edge on every side

    explicit TDrawGrid(QWidget* parent = nullptr);

    int ColCount() const { return Grid.ColCount; }
    int RowCount() const { return Grid.RowCount; }
    int DefaultColWidth() const { return Grid.ColWidth; }
    int DefaultRowHeight() const { return Grid.RowHeight; }
    int GridLineWidth() const { return Grid.LineWidth; }
    void SetColCount(int value);
    void SetRowCount(int value);
    void SetDefaultColWidth(int value);
    void SetDefaultRowHeight(int value);
    void SetGridLineWidth(int value);

    canvas::TCanvas& Canvas() { return GridCanvas; }

    // The cell's rectangle in client pixels, cut at the client area's edge; empty
    // (all zero) for a cell outside the grid or wholly out of view.
    canvas::TRect CellRect(int col, int row) const { return Grid.CellRect(col, row); }

    // The shape and the client area's size, for painting the same grid elsewhere.
    const canvas::TGridGeometry& Geometry() const { return Grid; }

    // The client area's picture, as painted so far. The canvas writes into these very
    // pixels, so a copy meant to stay as it is must be a deep one (QImage::copy).
    const QImage& Image() const { return Picture; }

    int Col() const { return CurrentCol; }
    int Row() const { return CurrentRow; }
    void MoveCurrent(int col, int row);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Reshape();
    void RedrawPlainGrid();
    void DrawCell(int col, int row);
    void DrawFocusFrame(const canvas::TRect& r);
    void ScheduleUpdate();
    void Flush();
    QPoint ClientOrigin() const { return {BorderWidth, BorderWidth}; }

    canvas::TGridGeometry Grid; // its client size is always the picture's
    QImage Picture;
    canvas::TCanvas GridCanvas;
    int CurrentCol = 0;
    int CurrentRow = 0;
    bool UpdatePending = false;
};

} // namespace zirpax::forms
