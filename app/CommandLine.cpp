#include "CommandLine.h"

#include "runtime/SeedText.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace zirpax {

namespace {

QString Description()
{
    return QStringLiteral(
        "How a rumour and its denial spread through a wandering crowd.\n"
        "\n"
        "With --seed S the k-th start configuration (k = 0, 1, ...) plays run k of seed S,\n"
        "step by step exactly as 'zirpax-batch --seed S' plays it; without it the runs\n"
        "come from the clock.\n"
        "\n"
        "Exit codes: 0 the window was closed, 1 no display could be opened, 2 a bad\n"
        "option (no window was opened).");
}

} // namespace

TCommandLine ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // -platform is one unknown option, not eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(Description());
    // Not Qt's own help option: it would offer --help-all with Qt's options, which are
    // not read from this command line.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("Play the runs of seed S, 0..18446744073709551615, instead of the clock's."),
        QStringLiteral("S"));
    parser.addOption(seed);

    TCommandLine line;
    if (!parser.parse(arguments)) {
        line.Fault = parser.errorText();
        return line;
    }
    if (parser.isSet(help)) {
        // Read before Qt starts, the parser does not know the program's name.
        line.Output = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                QCoreApplication::applicationName());
        return line;
    }
    if (parser.isSet(version)) {
        line.Output = QCoreApplication::applicationName() + u' ' +
                      QCoreApplication::applicationVersion() + u'\n';
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.Fault = QStringLiteral("not expected: ") + parser.positionalArguments().join(u' ');
        return line;
    }

    TProgramOptions options;
    if (parser.isSet(seed)) {
        const QStringList values = parser.values(seed);
        if (values.size() > 1) {
            line.Fault = QStringLiteral("--seed: given more than once");
            return line;
        }
        std::string fault;
        options.Seed = SeedValue(values.front().toStdString(), fault);
        if (!options.Seed) {
            line.Fault = QStringLiteral("--seed: ") + QString::fromStdString(fault);
            return line;
        }
    }
    line.Options = options;
    return line;
}

TWindowRandom WindowRandomFor(const TProgramOptions& options)
{
    return options.Seed ? TWindowRandom::Seeded(*options.Seed) : TWindowRandom();
}

QString SeedLine(std::uint64_t seed)
{
    const QString s = QString::number(seed);
    return QStringLiteral("seed %1 (repeat with --seed %1)").arg(s);
}

} // namespace zirpax
