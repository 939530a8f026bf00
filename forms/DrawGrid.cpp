#include "DrawGrid.h"

#include "canvas/Colors.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zirpax::forms {

namespace {

QSize ClientSizeOf(QSize outer)
{
    const int border = 2 * TDrawGrid::BorderWidth;
    return {std::max(outer.width() - border, 1), std::max(outer.height() - border, 1)};
}

// The canvas must be built on the image it draws into, so the image comes first.
QImage PlainImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(canvas::clSilver);
    return image;
}

// To a screen reader the grid is a picture: it holds the pixels the program painted,
// not values, so it says what it shows by the name and description the program gives
// it. As a plain widget it would be a filler that screen readers pass over.
QAccessibleInterface* AccessibleDrawGrid(const QString& className, QObject* object)
{
    if (className != QLatin1String(TDrawGrid::staticMetaObject.className()) ||
        !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

} // namespace

TDrawGrid::TDrawGrid(QWidget* parent)
    : QWidget(parent), Picture(PlainImage(ClientSizeOf(size()))), GridCanvas(Picture)
{
    // Qt keeps a factory once however often it is installed, and forgets it with the
    // application object, so every grid installs it.
    QAccessible::installFactory(AccessibleDrawGrid);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    GridCanvas.OnChange = [this] { ScheduleUpdate(); };
    Grid.ClientWidth = Picture.width();
    Grid.ClientHeight = Picture.height();
    RedrawPlainGrid();
}

QSize TDrawGrid::sizeHint() const
{
    return Picture.size() + QSize(2 * BorderWidth, 2 * BorderWidth);
}

void TDrawGrid::SetColCount(int value)
{
    Grid.ColCount = std::max(value, 1);
    Reshape();
}

void TDrawGrid::SetRowCount(int value)
{
    Grid.RowCount = std::max(value, 1);
    Reshape();
}

void TDrawGrid::SetDefaultColWidth(int value)
{
    Grid.ColWidth = std::max(value, 1);
    Reshape();
}

void TDrawGrid::SetDefaultRowHeight(int value)
{
    Grid.RowHeight = std::max(value, 1);
    Reshape();
}

void TDrawGrid::SetGridLineWidth(int value)
{
    Grid.LineWidth = std::max(value, 0);
    Reshape();
}

void TDrawGrid::Reshape()
{
    CurrentCol = std::min(CurrentCol, Grid.ColCount - 1);
    CurrentRow = std::min(CurrentRow, Grid.RowCount - 1);
    RedrawPlainGrid();
}

void TDrawGrid::RedrawPlainGrid()
{
    const canvas::TCanvas::TBatch batch(GridCanvas);
    canvas::DrawPlainGrid(GridCanvas, Grid);
    DrawCell(CurrentCol, CurrentRow);
}

void TDrawGrid::DrawCell(int col, int row)
{
    const canvas::TRect r = CellRect(col, row);
    const bool current = col == CurrentCol && row == CurrentRow;
    const bool focused = current && hasFocus();
    GridCanvas.Brush.Color = current && !focused ? canvas::clHighlight : canvas::clWindow;
    GridCanvas.FillRect(r);
    if (focused)
        DrawFocusFrame(r);
    // What the lines were drawn with; the program's own rectangles outline with it.
    GridCanvas.Pen = {canvas::clSilver, Grid.LineWidth};
}

void TDrawGrid::DrawFocusFrame(const canvas::TRect& r)
{
    // A dotted frame on the cell's edge pixels: every other pixel, as the desktop's
    // focus rectangle draws it.
    QImage& image = Picture;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const bool edge = x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1;
            if (edge && (x + y) % 2 == 0)
                image.setPixel(x, y, canvas::clBlack);
        }
}

void TDrawGrid::MoveCurrent(int col, int row)
{
    col = std::clamp(col, 0, Grid.ColCount - 1);
    row = std::clamp(row, 0, Grid.RowCount - 1);
    if (col == CurrentCol && row == CurrentRow)
        return;
    const int oldCol = CurrentCol;
    const int oldRow = CurrentRow;
    CurrentCol = col;
    CurrentRow = row;
    DrawCell(oldCol, oldRow);
    DrawCell(col, row);
}

void TDrawGrid::ScheduleUpdate()
{
    // One screen update for a whole batch of drawing, whether one cell or the field.
    if (UpdatePending)
        return;
    UpdatePending = true;
    QMetaObject::invokeMethod(this, &TDrawGrid::Flush, Qt::QueuedConnection);
}

void TDrawGrid::Flush()
{
    UpdatePending = false;
    const canvas::TRect r = GridCanvas.TakeChanged();
    if (!r.IsEmpty())
        update(QRect(r.Left, r.Top, r.Width(), r.Height()).translated(ClientOrigin()));
}

void TDrawGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect outer = rect();
    // The sunken edge: two lines on each side, dark above and left, light below and right.
    painter.setPen(QColor(canvas::clGray));
    painter.drawLine(outer.left(), outer.top(), outer.right() - 1, outer.top());
    painter.drawLine(outer.left(), outer.top(), outer.left(), outer.bottom() - 1);
    painter.setPen(QColor(canvas::clWhite));
    painter.drawLine(outer.left(), outer.bottom(), outer.right(), outer.bottom());
    painter.drawLine(outer.right(), outer.top(), outer.right(), outer.bottom());
    painter.setPen(QColor(64, 64, 64));
    painter.drawLine(outer.left() + 1, outer.top() + 1, outer.right() - 2, outer.top() + 1);
    painter.drawLine(outer.left() + 1, outer.top() + 1, outer.left() + 1, outer.bottom() - 2);
    painter.setPen(QColor(canvas::clBtnFace));
    painter.drawLine(outer.left() + 1, outer.bottom() - 1, outer.right() - 1, outer.bottom() - 1);
    painter.drawLine(outer.right() - 1, outer.top() + 1, outer.right() - 1, outer.bottom() - 1);

    const QRect client(ClientOrigin(), Picture.size());
    const QRect dirty = event->rect() & client;
    if (!dirty.isEmpty())
        painter.drawImage(dirty.topLeft(), Picture, dirty.translated(-ClientOrigin()));
}

void TDrawGrid::resizeEvent(QResizeEvent*)
{
    const QSize client = ClientSizeOf(size());
    if (client == Picture.size())
        return;
    // Keep what was painted; new area gets the plain grid.
    // The canvas follows the new pixels by itself.
    const QImage old = Picture;
    Picture = PlainImage(client);
    Grid.ClientWidth = client.width();
    Grid.ClientHeight = client.height();
    RedrawPlainGrid();
    QPainter(&Picture).drawImage(0, 0, old);
    GridCanvas.TakeChanged();
    update();
}

void TDrawGrid::focusInEvent(QFocusEvent*)
{
    DrawCell(CurrentCol, CurrentRow);
}

void TDrawGrid::focusOutEvent(QFocusEvent*)
{
    DrawCell(CurrentCol, CurrentRow);
}

void TDrawGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint() - ClientOrigin();
    if (const auto cell = Grid.CellAt(p.x(), p.y()))
        MoveCurrent(cell->Col, cell->Row);
}

void TDrawGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        MoveCurrent(CurrentCol - 1, CurrentRow);
        break;
    case Qt::Key_Right:
        MoveCurrent(CurrentCol + 1, CurrentRow);
        break;
    case Qt::Key_Up:
        MoveCurrent(CurrentCol, CurrentRow - 1);
        break;
    case Qt::Key_Down:
        MoveCurrent(CurrentCol, CurrentRow + 1);
        break;
    case Qt::Key_Home:
        MoveCurrent(0, CurrentRow);
        break;
    case Qt::Key_End:
        MoveCurrent(Grid.ColCount - 1, CurrentRow);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace zirpax::forms
