#include "Button.h"

#include "Handlers.h"

#include <QKeyEvent>

namespace zirpax::forms {

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, &TButton::Click);
}

void TButton::Click()
{
    if (OnClick)
        InvokeHandler([this] { OnClick(*this); });
}

void TButton::SetFocus()
{
    ShowKeyboardFocus();
    setFocus(Qt::TabFocusReason);
}

void TButton::ShowKeyboardFocus()
{
    // Qt's styles draw the focus frame only in a window whose focus the keyboard has
    // moved, and Qt notes that only for Tab itself; a focus moved by Enter, or a key
    // on a clicked button, counts as keyboard use just as well.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    update();
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    ShowKeyboardFocus();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Click();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextPrevChild(true);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNextPrevChild(false);
        break;
    default:
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace zirpax::forms
