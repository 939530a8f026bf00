#pragma once

#include <QString>
#include <QStringList>

namespace zirpax::forms {

// What the program asked Qt to start on. No platform means Qt's default, X11's on
// this system, which opens -display, else DISPLAY.
struct TStartRequest
{
    QString Title;
    QString Platform; // as given: maybe a list a;b, each name maybe with :options
    QString PlatformSource;
    QString PluginPath; // where a platform plugin is looked for first
    QString Display;
};

// The request the arguments and the environment make, read as Qt reads them.
TStartRequest RequestOf(int argc, char** argv);

// The names of the platform plugins Qt finds where it looks for them, sorted.
QStringList AvailablePlatforms(const QString& pluginPath);

// The one line said when Qt could not start: why, as far as the program can tell (no
// DISPLAY, a display that cannot be opened, or a platform plugin that is not there).
QString CannotStartLine(const TStartRequest& request);

} // namespace zirpax::forms
