#include "Dialogs.h"

#include "Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace zirpax::forms {

namespace {

// Centred on the screen rather than on the window that was active.
class TCentredBox : public QMessageBox
{
public:
    TCentredBox(Icon icon, const QString& text)
        : QMessageBox(icon, ApplicationTitle(), text, QMessageBox::NoButton)
    {
        QPushButton* ok = addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        setDefaultButton(ok);
        setEscapeButton(ok);
        setWindowModality(Qt::ApplicationModal);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

void Show(QMessageBox::Icon icon, const QString& text)
{
    // The window that was active gets the keyboard back when the box closes, as the
    // desktop's own message boxes leave it.
    QPointer<QWidget> previous = QApplication::activeWindow();
    TCentredBox box(icon, text);
    box.exec();
    if (previous)
        previous->activateWindow();
}

} // namespace

void ShowMessage(const QString& text)
{
    Show(QMessageBox::NoIcon, text);
}

void ShowErrorBox(const QString& text)
{
    Show(QMessageBox::Critical, text);
}

} // namespace zirpax::forms
