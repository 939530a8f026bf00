#pragma once

#include <QString>

namespace zirpax::forms {

// The title message boxes carry: the executable's file name without its folder, cut
// at its first full stop, its first letter as it is and the rest in lower case.
QString ApplicationTitle();
QString TitleFromExecutable(const QString& path);

// The text as one line for a terminal: control characters (a line break among them)
// written as C escapes, \n, \t, \x1b.
QString OneLine(const QString& text);

} // namespace zirpax::forms
