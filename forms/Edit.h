#pragma once

#include <functional>

#include <QLineEdit>

namespace zirpax::forms {

// A one-line edit box for any text of any length. Entering it by the keyboard or by
// the program selects its whole text, so typing replaces it; a mouse click places
// the cursor instead.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    // Sees each typed character (Enter as 13) before the box does. Setting the key to
    // 0 keeps it from the box.
    using TKeyPressEvent = std::function<void(TEdit& sender, QChar& key)>;

    explicit TEdit(QWidget* parent = nullptr);

    TKeyPressEvent OnKeyPress;

    QString Text() const { return text(); }
    // Writing the text of the box the keyboard is in (or returns to once its window is
    // active again) selects the new text whole, as entering the box did.
    void SetText(const QString& value);
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zirpax::forms
