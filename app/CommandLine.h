#pragma once

#include "app/WindowRandom.h"

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

namespace zirpax {

// Exit codes of the window program.
inline constexpr int ExitClosed = 0;         // the window was closed
inline constexpr int ExitNoDisplay = 1;      // no display could be opened
inline constexpr int ExitNotWritten = 1;     // --help or --version could not be written
inline constexpr int ExitBadCommandLine = 2; // no window was opened

// What the window program is asked to do.
struct TProgramOptions
{
    // Without one, the runs come from the clock.
    std::optional<std::uint64_t> Seed;
};

// The outcome of reading the command line: options to open the window with and Qt's own
// options to start Qt with, or a text to print instead (help or version, for standard
// output), or one line saying what is wrong (for standard error, without the program's
// name).
struct TCommandLine
{
    std::optional<TProgramOptions> Options;
    // Qt's options among the arguments, in the form Qt reads: -name, and its value as
    // the next argument, whichever way it was typed (--name, -name=value).
    QStringList QtArguments;
    QString Output;
    QString Fault;
};

// Reads the program's arguments, the program itself first, before Qt starts, so a bad
// option, --help and --version need no display. Qt's own options (-platform, -style,
// -display and the like) are taken too, for Qt; an option is named in a fault as it
// was typed.
TCommandLine ReadCommandLine(const QStringList& arguments);

// The window's generator for the options: the runs of the seed, or the clock.
TWindowRandom WindowRandomFor(const TProgramOptions& options);

// The line printed at start when the runs come from a seed, so that they can be
// repeated; the program's name goes before it.
QString SeedLine(std::uint64_t seed);

} // namespace zirpax
