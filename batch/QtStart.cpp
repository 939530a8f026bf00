#include "QtStart.h"

#include "CommandEnd.h"

#include <cstdio>

namespace zirpax::batch {

namespace {

// Qt's notes about its own set-up mean nothing to a user who asked for a picture; only
// its errors are passed on, marked as Qt's. Its runtime directory, which it reports as
// an error where HOME or TMPDIR cannot hold one, is never used for a picture.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s: Qt: %s\n", ToolName, qPrintable(message));
}

} // namespace

TQtApplication::TQtApplication() : Arguments{ToolName}
{
    qInstallMessageHandler(QuietQtMessages);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        Arguments.insert(Arguments.end(), {"-platform", "offscreen"});
    for (std::string& argument : Arguments)
        Argv.push_back(argument.data());
    Argc = static_cast<int>(Arguments.size());
    Argv.push_back(nullptr);
    Application.emplace(Argc, Argv.data());
}

} // namespace zirpax::batch
