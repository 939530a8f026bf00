#pragma once

#include <QString>

namespace zirpax::forms {

// The plain message box: the application title as caption, no icon, the text and one
// "OK" button that Enter and Esc press too; modal, centred on the screen. Returns
// when it is closed, whatever closed it (its window destroyed by another client too);
// should the program end meanwhile, throws TProgramEnded instead.
// The text is always plain text, never markup; one too long for the screen is broken
// into lines and cut in the middle with an ellipsis, keeping its start and its end, so
// the box stays on the screen and still says what it is about.
void ShowMessage(const QString& text);

// The standard error box: like ShowMessage, with a stop icon. The text is shown as
// given.
void ShowErrorBox(const QString& text);

} // namespace zirpax::forms
