// `Zirpax --seed S`: the k-th start plays run k of the seed, as zirpax-batch plays it;
// a bad command line opens no window.
#include "FormFixture.h"
#include "ZirpaxVersion.h"
#include "app/CommandLine.h"
#include "tests/view/GifReading.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace zirpax;
using namespace zirpax::forms;

namespace {

// The window as the program makes it for `Zirpax --seed 7`.
class SeededWindowTest : public FormTest
{
protected:
    void SetUp() override
    {
        const TCommandLine line = ReadCommandLine(
            {QStringLiteral("Zirpax"), QStringLiteral("--seed"), QStringLiteral("7")});
        ASSERT_TRUE(line.Options);
        Random = WindowRandomFor(*line.Options);
        FormTest::SetUp();
    }

    void Steps(int count)
    {
        for (int k = 0; k < count; ++k)
            Step();
    }
};

// Plays run `run` of seed 7 on `s`, as the batch tool plays it.
void PlayRunOfSeven(TSimulation& s, std::uint64_t run, const TStartValues& start, int steps)
{
    TRunRandom random(7, run);
    StartConfiguration(s, start, random);
    for (int k = 0; k < steps; ++k)
        zirpax::Step(s, random);
}

const TStartValues Defaults(DefaultPersons, DefaultAnton.X, DefaultAnton.Y, DefaultBerta.X,
                            DefaultBerta.Y);

// Whatever the inputs, a start plays the next run of the seed; a start refused for a
// text that is no number changes nothing, so it is no run and the next start plays the
// run it would have played.
TEST_F(SeededWindowTest, EachCompleteStartPlaysTheNextRunOfTheSeed)
{
    // The runs on a simulation of their own, one after the other as in the window.
    const auto runs = std::make_unique<TSimulation>();
    Start();
    Steps(12);
    PlayRunOfSeven(*runs, 0, Defaults, 12);
    ExpectSameState(Simulation, *runs);
    ExpectPictureShowsField(*Form, Simulation);

    Type(Form->Edit3, QStringLiteral("drei"));
    {
        TModalCloser closer;
        Start();
        ASSERT_EQ(closer.Seen.size(), 1u);
    }
    EXPECT_EQ(Random.Runs(), 1u);

    Type(Form->Edit3, QStringLiteral("30"));
    Type(Form->Edit5, QStringLiteral("400"));
    Start();
    Steps(5);
    PlayRunOfSeven(*runs, 1, TStartValues(400, 0, 0, 30, 59), 5);
    ExpectSameState(Simulation, *runs);
    ExpectPictureShowsField(*Form, Simulation);

    // A value out of range is replaced by its default and the start goes on: a run.
    Type(Form->Edit1, QStringLiteral("60"));
    {
        TModalCloser closer;
        Start();
        ASSERT_EQ(closer.Seen.size(), 1u);
    }
    Steps(3);
    PlayRunOfSeven(*runs, 2, TStartValues(400, 0, 0, 30, 59), 3);
    ExpectSameState(Simulation, *runs);
    EXPECT_EQ(Random.Runs(), 3u);
}

#ifdef ZIRPAX_BATCH_PROGRAM

// The window's counts as a row of the batch tool's table gives them after the seed, the
// configuration, the run and the step: carriers,deniers,passive,untouched,berta_reached.
std::string CountsOf(const TSimulation& s)
{
    std::array<int, 4> counts{};
    for (const TPerson& p : s.Persons.First(OrdinaryCount(s.PersonCount)))
        ++counts[p.State == StateCarrier   ? 0
                 : p.State == StateDenier  ? 1
                 : p.State == StatePassive ? 2
                                           : 3];
    return std::to_string(counts[0]) + "," + std::to_string(counts[1]) + "," +
           std::to_string(counts[2]) + "," + std::to_string(counts[3]) + "," +
           (s.BertaReached ? "1" : "0");
}

// The counts of the table's row for run `run` after step `step`, or "" when it has none.
std::string BatchRow(const QString& table, std::uint64_t run, int step)
{
    const QString prefix = QStringLiteral("0,7,1800,0,0,59,59,%1,%2,").arg(run).arg(step);
    for (const QString& line : table.split(u'\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toStdString();
    return {};
}

// Runs the batch tool to its end; its standard output.
QString RunBatch(const QStringList& arguments)
{
    QProcess batch;
    batch.start(QStringLiteral(ZIRPAX_BATCH_PROGRAM), arguments);
    if (!batch.waitForFinished(60000))
        ADD_FAILURE() << "zirpax-batch did not end";
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    return QString::fromUtf8(batch.readAllStandardOutput());
}

// After the first start and 100 steps the window shows frame 100 of the movie of
// `zirpax-batch --seed 7 --runs 1 --steps 100`, and its table counts the window's
// persons; a second start in the same window plays run 1 of the same seed.
TEST_F(SeededWindowTest, PlaysTheRunsOfTheBatchToolWithTheSameSeed)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (std::uint64_t run : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        const QString movie = folder.filePath(QStringLiteral("run%1.gif").arg(run));
        const QString table =
            RunBatch({QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--runs"),
                      QString::number(run + 1), QStringLiteral("--steps"), QStringLiteral("100"),
                      QStringLiteral("--movie"), movie, QStringLiteral("--movie-run"),
                      QString::number(run), QStringLiteral("--csv"), QStringLiteral("-")});

        Start();
        Steps(100);
        ASSERT_EQ(Simulation.StepCount, 100);
        const std::string row = BatchRow(table, run, 100);
        ASSERT_FALSE(row.empty()) << table.left(300).toStdString();
        EXPECT_EQ(CountsOf(Simulation), row);

        QFile file(movie);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const TDecodedGif gif = DecodeGif(std::string_view(bytes.constData(), bytes.size()));
        ASSERT_EQ(gif.Frames.size(), 101u);
        EXPECT_TRUE(SamePicture(gif.Frames[100], Form->DrawGrid1->Image()));
    }
}

#endif

struct TProgramRun
{
    int Code = -1;
    QString Out;
    QString Err;
};

// Runs the program to its end; a program that opens its window never gets there, and
// the test fails on the time limit.
TProgramRun RunProgram(const QStringList& arguments)
{
    QProcess program;
    program.setProcessEnvironment(OffscreenEnvironment());
    program.start(QStringLiteral(ZIRPAX_PROGRAM), arguments);
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
        ADD_FAILURE() << "still running, its window open: " << arguments.join(u' ').toStdString();
        return {};
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(SeedOption, ABadSeedIsOneLineAndCodeTwoAndNoWindow)
{
    struct TCase
    {
        QStringList Arguments;
        QString Line;
    };
    const TCase cases[] = {
        {{"--seed", "sieben"}, "Zirpax: --seed: 'sieben' is not a whole number"},
        {{"--seed", "-1"}, "Zirpax: --seed: '-1' is not a whole number"},
        {{"--seed", " 7"}, "Zirpax: --seed: ' 7' is not a whole number"},
        {{"--seed", "7e3"}, "Zirpax: --seed: '7e3' is not a whole number"},
        {{"--seed", ""}, "Zirpax: --seed: empty value"},
        {{"--seed=18446744073709551616"},
         "Zirpax: --seed: '18446744073709551616' is not in 0..18446744073709551615"},
        {{"--seed", "1", "--seed", "2"}, "Zirpax: --seed: given more than once"},
        {{"--seed"}, "Zirpax: Missing value after '--seed'."},
        {{"7"}, "Zirpax: not expected: 7"},
        // An option is named as it was typed.
        {{"-seed", "sieben"}, "Zirpax: -seed: 'sieben' is not a whole number"},
        {{"--seed=1", "-seed", "2"}, "Zirpax: -seed: given more than once"},
        {{"--sed", "7"}, "Zirpax: Unknown option '--sed'."},
        {{"-platfrom", "offscreen"}, "Zirpax: Unknown option '-platfrom'."},
        {{"--sed=7", "-x"}, "Zirpax: Unknown options: '--sed', '-x'."},
        {{"--seed", "--x", "-x"}, "Zirpax: Unknown option '-x'."},
        {{"-platform"}, "Zirpax: Missing value after '-platform'."},
        {{"--reverse=1"}, "Zirpax: Unexpected value after '--reverse'."},
        // A line break typed into an argument does not break the one line.
        {{"--a\nb"}, "Zirpax: Unknown option '--a\\nb'."},
        {{"--seed", "1\n2"}, "Zirpax: --seed: '1\\n2' is not a whole number"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const TProgramRun run = RunProgram(c.Arguments);
        EXPECT_EQ(run.Code, ExitBadCommandLine);
        EXPECT_EQ(run.Err, c.Line + u'\n');
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    }
}

TEST(SeedOption, HelpAndVersionOpenNoWindow)
{
    const TProgramRun help = RunProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Out.contains(QStringLiteral("--seed <S>"))) << help.Out.toStdString();
    EXPECT_TRUE(help.Err.isEmpty()) << help.Err.toStdString();

    const TProgramRun version = RunProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Out, QStringLiteral("Zirpax " ZIRPAX_VERSION "\n"));
    EXPECT_TRUE(version.Err.isEmpty()) << version.Err.toStdString();
}

// Help or version into a full device: one line says so, and the code is not 0.
TEST(SeedOption, HelpOrVersionThatCannotBeWrittenIsOneLineAndCodeOne)
{
    for (const char* option : {"--help", "--version"}) {
        QProcess program;
        program.setProcessEnvironment(OffscreenEnvironment());
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(QStringLiteral(ZIRPAX_PROGRAM), {QString::fromUtf8(option)});
        ASSERT_TRUE(program.waitForFinished(10000)) << option;
        EXPECT_EQ(program.exitCode(), ExitNotWritten) << option;
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()),
                  QStringLiteral("Zirpax: cannot write to standard output: No space left on "
                                 "device\n"))
            << option;
    }
}

// The seed in use is said at start, before the window opens.
TEST(SeedOption, TheSeedInUseIsPrintedAtStart)
{
    const TStartedProgram program = StartProgram(
        {QStringLiteral("--seed"), QStringLiteral("18446744073709551615")}, OffscreenEnvironment());
    EXPECT_EQ(program.FirstLine, QStringLiteral("Zirpax: seed 18446744073709551615 (repeat with "
                                                "--seed 18446744073709551615)\n"));
    EXPECT_TRUE(program.KeptItsWindow) << "the window did not stay open";
}

} // namespace
