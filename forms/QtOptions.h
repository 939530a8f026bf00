#pragma once

#include <span>
#include <string_view>

#include <QString>

namespace zirpax::forms {

// One of Qt's own command line options (-platform, -style, -display and the like): a
// program passes it on to Qt. Qt reads it as -name or --name, with its value, if it
// takes one, as the next argument; -style and -stylesheet also as -name=value.
struct TQtOption
{
    const char* Name;
    bool TakesValue;
};

// Qt's standard options: those of every Qt program with widgets, and those of the X11
// platform.
std::span<const TQtOption> QtOptions();

// The last value Qt takes for one of its options among the arguments, read as Qt reads
// it: -name or --name, and the next argument. Empty where the option is not given.
QString QtOptionValue(int argc, char** argv, std::string_view name);

} // namespace zirpax::forms
