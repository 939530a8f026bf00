// The program's entry: the command line, the one simulation and its generator, the main
// window, the loop.
#include "ZirpaxVersion.h"
#include "app/CommandLine.h"
#include "app/StandardDescriptors.h"
#include "app/WindowRandom.h"
#include "app/Zirpax2.h"
#include "forms/Application.h"
#include "forms/Texts.h"
#include "simulation/Simulation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>

namespace {

// The program-wide state: it lives for the whole run and is never allocated again.
zirpax::TSimulation Simulation;
zirpax::TWindowRandom Random;

// Returns whether the text was written.
bool Print(std::FILE* stream, const QString& text)
{
    const bool written = std::fputs(text.toLocal8Bit().constData(), stream) >= 0;
    return std::fflush(stream) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened: with standard error closed, the display's connection
    // could otherwise become descriptor 2 and receive the seed line. A system without
    // /dev/null gets no line, as there may be nowhere safe to write it.
    if (!zirpax::OccupyStandardDescriptors())
        return zirpax::ExitNoDisplay;

    // The command line is read before Qt starts: a bad option, --help and --version
    // need no display, and nothing Qt says while it connects comes before their line.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    const QString name = zirpax::forms::TitleFromExecutable(arguments.value(0));
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZIRPAX_VERSION));
    const zirpax::TCommandLine line = zirpax::ReadCommandLine(arguments);
    if (!line.Options && !line.Fault.isEmpty()) {
        Print(stderr, name + QStringLiteral(": ") + zirpax::forms::OneLine(line.Fault) + u'\n');
        return zirpax::ExitBadCommandLine;
    }
    if (!line.Options) {
        if (Print(stdout, line.Output))
            return zirpax::ExitClosed;
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        Print(stderr,
              name + QStringLiteral(": cannot write to standard output: ") + reason + u'\n');
        return zirpax::ExitNotWritten;
    }

    // Qt gets the program and its own options, as it reads them; they outlive it.
    std::vector<QByteArray> qtArguments{QByteArray(argv[0])};
    for (const QString& a : line.QtArguments)
        qtArguments.push_back(a.toLocal8Bit());
    std::vector<char*> qtArgv;
    for (QByteArray& a : qtArguments)
        qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());

    Random = zirpax::WindowRandomFor(*line.Options);
    // Said once Qt has a display: without one, the line saying so is the only one.
    QString seedLine;
    if (const auto seed = Random.RunSeed())
        seedLine = name + QStringLiteral(": ") + zirpax::SeedLine(*seed);
    zirpax::forms::TApplication application(qtArgc, qtArgv.data(), seedLine);
    application.CreateForm<zirpax::TForm1>(Simulation, Random);
    return application.Run();
}
