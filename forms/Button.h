#pragma once

#include <functional>

#include <QPushButton>

namespace zirpax::forms {

// A push button as a form library has one: pressed by a click, by the space bar, or
// by Enter while it has the focus. Enter acts as the key goes down and again on each
// repeat while it is held. The arrow keys move the focus to the next or previous
// control. Once the keyboard is used on it, it shows its focus frame, even where a
// click gave it the focus.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TButton& sender)>;

    explicit TButton(QWidget* parent = nullptr);

    TNotifyEvent OnClick;

    // Runs OnClick as a press does; an exception leaving it goes to the error box.
    void Click();

    // Takes the keyboard focus as Tab gives it: the button shows its focus frame, so
    // the user sees that Enter presses it next.
    void SetFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowKeyboardFocus();
};

} // namespace zirpax::forms
