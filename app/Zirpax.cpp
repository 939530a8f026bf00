// The program's entry: the command line, the one simulation and its generator, the main
// window, the loop.
#include "app/CommandLine.h"
#include "app/WindowRandom.h"
#include "app/Zirpax2.h"
#include "forms/Application.h"
#include "simulation/Simulation.h"

#include <cstdio>

#include <QCoreApplication>

namespace {

// The program-wide state: it lives for the whole run and is never allocated again.
zirpax::TSimulation Simulation;
zirpax::TWindowRandom Random;

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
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
        Print(stderr, name + QStringLiteral(": ") + line.Fault + u'\n');
        return zirpax::ExitBadCommandLine;
    }
    if (!line.Options) {
        Print(stdout, line.Output);
        return zirpax::ExitClosed;
    }

    Random = zirpax::WindowRandomFor(*line.Options);
    if (const auto seed = Random.RunSeed())
        Print(stderr, name + QStringLiteral(": ") + zirpax::SeedLine(*seed) + u'\n');
    zirpax::forms::TApplication application(argc, argv);
    application.CreateForm<zirpax::TForm1>(Simulation, Random);
    return application.Run();
}
