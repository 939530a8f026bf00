#pragma once

namespace zirpax::forms {

// What our controls are to a screen reader where Qt's own answer falls short: the
// notice is a notification, and an edit box tells its text as one run of attributes.
// Installed once, before the first control is asked for.
void InstallAccessibility();

} // namespace zirpax::forms
