// Qt's own options on the window program's command line: taken however Qt's programs
// take them, and handed on to Qt in the form Qt reads.
#include "app/CommandLine.h"

#include "FormFixture.h"

#include <QProcessEnvironment>

using namespace zirpax;

namespace {

struct THandOnCase
{
    QStringList Arguments;
    QStringList QtArguments;
};

TEST(QtOptions, AreHandedToQtInTheFormItReads)
{
    const THandOnCase cases[] = {
        {{"-platform", "offscreen"}, {"-platform", "offscreen"}},
        {{"--platform", "offscreen"}, {"-platform", "offscreen"}},
        {{"-platform=offscreen"}, {"-platform", "offscreen"}},
        {{"--platform=offscreen"}, {"-platform", "offscreen"}},
        {{"-style=fusion"}, {"-style", "fusion"}},
        {{"--display", ":1", "--seed", "3"}, {"-display", ":1"}},
        {{"-reverse"}, {"-reverse"}},
        {{"--nograb"}, {"-nograb"}},
        // Given again, each value in its turn, as Qt reads them.
        {{"-plugin", "a", "--plugin=b"}, {"-plugin", "a", "-plugin", "b"}},
        // A value that looks like an option is the value.
        {{"-qwindowtitle", "--seed"}, {"-qwindowtitle", "--seed"}},
        {{"--seed", "3"}, {}},
    };
    for (const THandOnCase& c : cases) {
        const TCommandLine line = ReadCommandLine(QStringList{"Zirpax"} + c.Arguments);
        ASSERT_TRUE(line.Options) << c.Arguments.join(u' ').toStdString() << ": "
                                  << line.Fault.toStdString();
        EXPECT_EQ(line.QtArguments, c.QtArguments) << c.Arguments.join(u' ').toStdString();
    }
}

TEST(QtOptions, LeaveTheProgramsOwnOptionsAsTheyAre)
{
    const TCommandLine line =
        ReadCommandLine({"Zirpax", "-platform", "offscreen", "--seed", "12", "-style", "fusion"});
    ASSERT_TRUE(line.Options);
    EXPECT_EQ(line.Options->Seed, 12u);
}

struct TReachCase
{
    const char* Name;
    QStringList Arguments;
    const char* Platform; // QT_QPA_PLATFORM
};

void PrintTo(const TReachCase& c, std::ostream* os)
{
    *os << c.Name;
}

class QtOptionsReachQt : public testing::TestWithParam<TReachCase>
{
};

// The program starts and keeps its window. With QT_QPA_PLATFORM naming no plugin, it
// does so only if Qt got the platform option.
TEST_P(QtOptionsReachQt, AndTheWindowOpens)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromUtf8(GetParam().Platform));
    const TStartedProgram program =
        StartProgram(GetParam().Arguments + QStringList{"--seed", "5"}, environment);
    EXPECT_EQ(program.FirstLine, QStringLiteral("Zirpax: seed 5 (repeat with --seed 5)\n"));
    EXPECT_TRUE(program.KeptItsWindow);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, QtOptionsReachQt,
    testing::Values(TReachCase{"Platform", {"-platform", "offscreen"}, "nonsense"},
                    TReachCase{"PlatformTwoDashes", {"--platform", "offscreen"}, "nonsense"},
                    TReachCase{"PlatformEquals", {"-platform=offscreen"}, "nonsense"},
                    TReachCase{"PlatformTwoDashesEquals", {"--platform=offscreen"}, "nonsense"},
                    TReachCase{"Others",
                               {"-style", "fusion", "--reverse", "-qwindowtitle=Zirpax", "-display",
                                ":9", "-widgetcount"},
                               "offscreen"}),
    [](const testing::TestParamInfo<TReachCase>& p) { return p.param.Name; });

} // namespace
