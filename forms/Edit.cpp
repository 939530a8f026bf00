#include "Edit.h"

#include "Accessible.h"
#include "Handlers.h"

#include <limits>

#include <QFocusEvent>
#include <QKeyEvent>

namespace zirpax::forms {

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    InstallAccessibility();
    setMaxLength(std::numeric_limits<int>::max());
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
        selectAll();
}

void TEdit::SetText(const QString& value)
{
    setText(value);
    // setText drops the selection entering made. Without selecting again, typing would
    // replace the text only if the window got the keyboard back after the text was
    // written (its focus-in selects then), not if it got it before: after a message
    // box that depends on when the desktop activates the window.
    if (window()->focusWidget() == this)
        selectAll();
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    // Both Enter keys type character 13, whatever text the platform gives them.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = enter ? QStringLiteral("\r") : event->text();
    if (OnKeyPress && text.size() == 1) {
        QChar key = text.front();
        if (!InvokeHandler([&] { OnKeyPress(*this, key); }))
            return; // the handler failed; the key is not processed further
        if (key.isNull())
            return;
        if (key != text.front()) {
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(key),
                              event->isAutoRepeat());
            QLineEdit::keyPressEvent(&changed);
            event->setAccepted(changed.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace zirpax::forms
