/*
 * Turns the argument list into one of three outcomes: options together with Qt's arguments, a text
 * to print, or a fault. ReadCommandLine registers its own options and those of forms::QtOptions
 * with one parser, then returns at the first outcome that applies: parse fault, help, version,
 * stray arguments, bad seed. The parser hands back option names without their dashes, so Spellings
 * walks the raw arguments again to quote an option as typed. That walk stays in step with the
 * parser only if the set of value-taking names is complete.
 */
#include "CommandLine.h"

#include "forms/QtOptions.h"
#include "runtime/SeedText.h"

#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSet>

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
        "Qt's own options (-platform, -style, -display and the others every Qt program\n"
        "takes) are passed on to Qt.\n"
        "\n"
        "Exit codes: 0 the window was closed, 1 no display could be opened (or the help\n"
        "or version could not be written), 2 a bad option (no window was opened).");
}

// An option's name as the parser reads it: after one or two dashes, up to any '='.
QString NameOf(const QString& argument)
{
    // "--seed=5" loses two dashes and then everything from '=' on, leaving "seed"; "-seed" loses
    // one and gives the same name.
    const qsizetype dashes = argument.startsWith(QStringLiteral("--")) ? 2 : 1;
    return argument.mid(dashes).section(u'=', 0, 0);
}

// How each use of the option was typed, up to any '=', in order. The values of options
// that take one are passed over as the parser passes over them, and nothing after "--"
// is an option.
QStringList Spellings(const QStringList& arguments, const QString& name,
                      const QSet<QString>& takingValues)
{
    QStringList spellings;
    // Index 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--"))
            break;
        // A lone "-" is a positional argument to the parser, not an option.
        if (a.size() < 2 || !a.startsWith(u'-'))
            continue;
        const QString n = NameOf(a);
        if (n == name)
            spellings << a.section(u'=', 0, 0);
        // In "--seed --seed" the second word is the value of the first, so it must not count as
        // another use. With '=' the value sits in the same argument and nothing is skipped.
        if (takingValues.contains(n) && !a.contains(u'='))
            ++i;
    }
    return spellings;
}

QString UnknownOptions(const QStringList& arguments, const QStringList& names,
                       const QSet<QString>& takingValues)
{
    QStringList typed;
    for (const QString& name : names)
        for (const QString& spelling : Spellings(arguments, name, takingValues))
            typed << u'\'' + spelling + u'\'';
    // A name reported twice lists its spellings twice: "--foo -foo --foo" still ends as '--foo',
    // '-foo'.
    typed.removeDuplicates();
    if (typed.size() == 1)
        return QStringLiteral("Unknown option %1.").arg(typed.front());
    return QStringLiteral("Unknown options: %1.").arg(typed.join(QStringLiteral(", ")));
}

} // namespace

TCommandLine ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // -platform is one option, not eight letters, as Qt itself reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(Description());
    // Not Qt's own help option: it would offer --help-all, with Qt's options.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("Play the runs of seed S, 0..18446744073709551615, instead of the clock's."),
        QStringLiteral("S"));
    parser.addOption(seed);
    QSet<QString> takingValues{QStringLiteral("seed")};
    std::vector<QCommandLineOption> qtOptions;
    for (const forms::TQtOption& o : forms::QtOptions()) {
        const QString name = QString::fromLatin1(o.Name);
        QCommandLineOption option(name, QString(),
                                  o.TakesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
        qtOptions.push_back(option);
        // Without this entry Spellings would take a value that begins with a dash for an option.
        if (o.TakesValue)
            takingValues << name;
    }

    TCommandLine line;
    // parse() only reports a failure, where process() would print and exit by itself.
    if (!parser.parse(arguments)) {
        line.Fault = parser.unknownOptionNames().isEmpty()
                         ? parser.errorText()
                         : UnknownOptions(arguments, parser.unknownOptionNames(), takingValues);
        return line;
    }
    // Help wins over version, and both win over stray arguments and a bad seed, but not over a
    // parse fault.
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
        // Both lists hold one entry per use, in typed order: "--seed 1 -seed=2" gives values 1, 2
        // and spellings "--seed", "-seed", so the repeat is reported as "-seed".
        const QStringList typed = Spellings(arguments, QStringLiteral("seed"), takingValues);
        if (values.size() > 1) {
            line.Fault = typed.value(1) + QStringLiteral(": given more than once");
            return line;
        }
        std::string fault;
        options.Seed = SeedValue(values.front().toStdString(), fault);
        // Tests whether there is a value, not whether it is zero: seed 0 is valid.
        if (!options.Seed) {
            line.Fault = typed.value(0) + QStringLiteral(": ") + QString::fromStdString(fault);
            return line;
        }
    }
    // The result follows the order of forms::QtOptions, not the typed order; only repeats of one
    // option keep theirs. "--platform=offscreen" becomes "-platform", "offscreen".
    for (const QCommandLineOption& option : qtOptions) {
        const QString name = u'-' + option.names().front();
        if (option.valueName().isEmpty()) {
            // A flag typed several times is passed on once.
            if (parser.isSet(option))
                line.QtArguments << name;
            continue;
        }
        for (const QString& value : parser.values(option))
            line.QtArguments << name << value;
    }
    // Set last, since callers take a present Options as the sign that the whole line was accepted.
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
    // One arg() call fills both places: seed 7 gives "seed 7 (repeat with --seed 7)".
    return QStringLiteral("seed %1 (repeat with --seed %1)").arg(s);
}

} // namespace zirpax
