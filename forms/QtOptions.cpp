/*
 * Lists Qt's options with whether each takes a value, and searches the arguments for one option's
 * value. The search compares names directly and does not consult the table.
 */
#include "QtOptions.h"

#include <array>

namespace zirpax::forms {

namespace {

constexpr std::array<TQtOption, 22> QtOptionTable{{
    // Every Qt program with widgets (QGuiApplication and QApplication).
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"qmljsdebugger", true},
    {"testability", false},
    // The X11 platform.
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"nograb", false},
    {"dograb", false},
}};

} // namespace

std::span<const TQtOption> QtOptions()
{
    return QtOptionTable;
}

QString QtOptionValue(int argc, char** argv, std::string_view name)
{
    QString value;
    // Stops one short of the end, as an option in last place has no value to take.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--"))
            argument.remove_prefix(1);
        // A match uses up the next argument too: in -platform -display the second word is the
        // value, not an option. A later match replaces an earlier one.
        if (argument.starts_with('-') && argument.substr(1) == name)
            value = QString::fromLocal8Bit(argv[++i]);
    }
    return value;
}

} // namespace zirpax::forms
