#include "Form.h"

#include <cstdlib>

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace zirpax::forms {

TForm::TForm(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    FitCheck.setSingleShot(true);
    FitCheck.setInterval(100);
    connect(&FitCheck, &QTimer::timeout, this, [this] {
        FitFrame();
        if (ChecksLeft > 0) {
            --ChecksLeft;
            FitCheck.start();
        }
    });
    BoundSize();
    connect(qApp, &QGuiApplication::screenAdded, this, &TForm::BoundSize);
    connect(qApp, &QGuiApplication::screenRemoved, this, &TForm::BoundSize);
}

void TForm::BoundSize()
{
    QRect desktop;
    for (QScreen* screen : QGuiApplication::screens()) {
        desktop |= screen->geometry();
        connect(screen, &QScreen::geometryChanged, this, &TForm::BoundSize, Qt::UniqueConnection);
    }
    if (desktop.isEmpty())
        return; // no screen known: nothing to bound by
    setMaximumSize(desktop.size().expandedTo(Bounds.size()));
}

void TForm::KeepInBound()
{
    // A window manager keeps to the bounds; without one, a size set from outside
    // arrives as it is, and goes back within them before anything is painted at it.
    const QSize bounded = size().boundedTo(maximumSize()).expandedTo(minimumSize());
    if (bounded != size())
        resize(bounded);
}

void TForm::SetColor(canvas::TColor color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(color));
    setPalette(palette);
}

void TForm::SetColor(TSystemColor)
{
    // No colour of our own: the palette's window colour is the button face (Qt's
    // Windows palette takes it from there), and the labels' text is drawn in the
    // palette's window text, made to be read on it.
    setPalette(QPalette());
    setBackgroundRole(QPalette::Window);
}

void TForm::Show()
{
    switch (WindowState) {
    case TWindowState::wsMaximized:
        showMaximized();
        break;
    case TWindowState::wsMinimized:
        showMinimized();
        break;
    case TWindowState::wsNormal:
        show();
        break;
    }
}

void TForm::SetBounds(const QRect& outer)
{
    Bounds = outer;
    setMinimumSize(outer.size());
    BoundSize();
    Fitted = false;
    move(outer.topLeft());
    resize(outer.size());
}

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        KeepInBound();
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (!Bounds.isNull()) {
            ChecksLeft = 5;
            FitCheck.start();
        }
        break;
    default:
        break;
    }
    return result;
}

void TForm::FitFrame()
{
    // The frame is known only once the window is shown, and a maximised window's frame
    // is not the one it has when restored; so the fit waits until the window is shown
    // in its normal state with a frame, and follows that frame while the desktop
    // settles it.
    constexpr Qt::WindowStates notNormal =
        Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    if (Bounds.isNull() || !isVisible() || (windowState() & notNormal))
        return;
    const QRect frame = frameGeometry();
    const QSize border = frame.size() - size();
    if (border.isNull())
        return; // no frame reported (yet): the client area keeps the whole size
    // Once fitted, the size is the user's; only a frame that changed under the fitted
    // size (the desktop may report it late) asks for the fit again.
    if (Fitted && (size() != FitClient || border == FitBorder))
        return;
    Fitted = true;
    FitBorder = border;
    FitClient = Bounds.size() - border;
    setMinimumSize(FitClient);
    resize(FitClient);
    move(Bounds.topLeft());
}

void TForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && OnClosed)
        OnClosed();
}

QFont FontOf(const QStringList& families, int height)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family)) {
            font = QFont(family);
            break;
        }
    }
    font.setPixelSize(std::abs(height));
    return font;
}

} // namespace zirpax::forms
