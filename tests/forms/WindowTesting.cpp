#include "WindowTesting.h"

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
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(target, Key);
}

bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}
