#pragma once

#include "tests/canvas/SamePicture.h"

#include <functional>
#include <ostream>
#include <vector>

#include <QImage>
#include <QMessageBox>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// What a test saw of a message box while it was open.
struct TSeenBox
{
    QString Title;
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
    bool ApplicationModal = false;
    QRect Frame;
    QRect Screen; // the available area of the screen it is on
};

// Closes every message box that opens while it lives, from inside the box's own loop,
// by a key as a user would press it. Before closing, it records the box and runs
// OnSeen, so a test can look at the window while the box is still open.
class TModalCloser
{
public:
    explicit TModalCloser(Qt::Key key = Qt::Key_Return);

    Qt::Key Key;
    std::vector<TSeenBox> Seen;
    std::function<void(const TSeenBox&)> OnSeen;

private:
    void Poll();

    QTimer Timer;
};

namespace zirpax::forms {
class TApplication;
class TDrawGrid;
} // namespace zirpax::forms

// The picture a draw grid shows with the cell of column col, row row filled in
// Colour(col, row) and the lines between the cells silver, computed from its cell
// rectangles.
QImage GridPicture(const zirpax::forms::TDrawGrid& grid,
                   const std::function<QRgb(int col, int row)>& Colour);

// The application object the tests run in.
zirpax::forms::TApplication& TestApplication();

// Shows a window and waits until it is the active one, so focus moves as on a desktop.
// Returns whether it became active.
bool ShowActive(QWidget& window);

// Readable failure messages for texts and sizes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QSize& size, std::ostream* os)
{
    *os << size.width() << "x" << size.height();
}
