/*
 * Closes message boxes by key press, activates windows and computes the picture expected of a
 * grid. A modal box blocks its caller but runs an event loop, so a zero-interval timer still fires
 * there and can poll for it. A poll that finds a visible box records it, calls OnSeen and only
 * then sends the key.
 */
#include "WindowTesting.h"

#include "canvas/Colors.h"
#include "forms/DrawGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTest>

TModalCloser::TModalCloser(Qt::Key key) : Key(key)
{
    Timer.setInterval(0);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Poll(); });
    Timer.start();
}

void TModalCloser::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Other modal widgets, and boxes not yet visible, are left to a later poll.
    if (!box || !box->isVisible())
        return;
    TSeenBox seen;
    seen.Title = box->windowTitle();
    seen.Text = box->text();
    seen.Format = box->textFormat();
    seen.Icon = box->icon();
    for (QAbstractButton* b : box->buttons())
        seen.Buttons << b->text();
    seen.ApplicationModal = box->windowModality() == Qt::ApplicationModal;
    seen.Frame = box->frameGeometry();
    seen.Screen = box->screen()->availableGeometry();
    Seen.push_back(seen);
    if (OnSeen)
        OnSeen(seen);
    // Without a focused child, the box itself gets the key.
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(target, Key);
}

bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, 30000);
}

QImage GridPicture(const zirpax::forms::TDrawGrid& grid,
                   const std::function<QRgb(int col, int row)>& Colour)
{
    QImage picture(grid.Image().size(), QImage::Format_RGB32);
    picture.fill(zirpax::canvas::clSilver);
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col) {
            const zirpax::canvas::TRect r = grid.CellRect(col, row);
            // Bottom and Right are exclusive, so pixels outside the cells keep the silver fill.
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    picture.setPixel(x, y, Colour(col, row));
        }
    return picture;
}
