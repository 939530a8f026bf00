#include "Edit.h"

#include "Application.h"

#include <limits>

#include <QFocusEvent>
#include <QKeyEvent>

namespace zirpax::forms {

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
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
