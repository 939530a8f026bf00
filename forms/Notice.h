#pragma once

#include <QWidget>

namespace zirpax::forms {

// What a command tells a screen reader of its outcome, whichever control has the
// focus: an object of the notification role, with nothing to see and no focus, that
// shows itself anew with each text. A screen reader speaks a notification as it
// appears (Orca does: "notification Schritt 3, …"). Changes of a focused control's
// name or description would not do: Qt's AT-SPI bridge sends them with the object in
// place of the new text, and Orca then speaks nothing.
class TNotice : public QWidget
{
    Q_OBJECT

public:
    explicit TNotice(QWidget* parent);

    // Tells the text; the same text again is told again.
    void Tell(const QString& text);
};

} // namespace zirpax::forms
