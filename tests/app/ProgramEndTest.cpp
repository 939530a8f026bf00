// The program ends when its main window is gone, whatever is open at the time, and
// says in one line why it cannot start.
#include "FormFixture.h"
#include "app/CommandLine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QWindow>

using namespace zirpax;
using namespace zirpax::forms;

namespace {

// The main window is closed (as a window manager may close it) while the first of two
// messages of a start is open. The loop ends, no second box appears, and the command
// ends with the rest of the program. Only one test may make the main window of the
// process's application.
TEST(ProgramEnd, ClosingTheMainWindowWhileABoxIsOpenEndsTheProgram)
{
    TApplication& application = TestApplication();
    ASSERT_EQ(application.MainForm(), nullptr);
    const auto simulation = std::make_unique<TSimulation>();
    TWindowRandom random;
    TForm1& form = application.CreateForm<TForm1>(*simulation, random);
    form.Edit5->SetText(QStringLiteral("9999"));
    form.Edit4->SetText(QStringLiteral("77"));

    TModalCloser closer;
    bool mainShown = false;
    closer.OnSeen = [&](const TSeenBox&) {
        mainShown = form.isVisible();
        form.close();
    };
    QTimer::singleShot(0, [&] { form.Button1->Click(); });
    // Should the loop not end, this ends it with a code the test does not expect.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    watchdog.start(5000);

    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(mainShown);
    EXPECT_EQ(closer.Seen.size(), 1u);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// How the main window goes without being closed.
struct TGoneCase
{
    const char* Name;
    bool WhileABoxIsOpen;
    std::function<void(TForm1&)> Gone;
    bool Deletes; // the form, not only its window
};

void PrintTo(const TGoneCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainWindowGone : public testing::TestWithParam<TGoneCase>
{
};

// The program with its main window, which goes at once or while the first of two
// messages of a start is open. Played in a process of its own, as a program plays it
// once; the process ends with 0 when the loop ended with 0 and no second box came.
[[noreturn]] void PlayProgramWhoseWindowGoes(const TGoneCase& c)
{
    TApplication& application = TestApplication();
    const auto simulation = std::make_unique<TSimulation>();
    TWindowRandom random;
    TForm1& form = application.CreateForm<TForm1>(*simulation, random);
    TModalCloser closer;
    if (c.WhileABoxIsOpen) {
        form.Edit5->SetText(QStringLiteral("9999"));
        form.Edit4->SetText(QStringLiteral("77"));
        closer.OnSeen = [&](const TSeenBox&) { c.Gone(form); };
        QTimer::singleShot(0, [&] { form.Button1->Click(); });
    } else {
        QTimer::singleShot(0, [&] { c.Gone(form); });
    }
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    watchdog.start(5000);

    const int code = application.Run();
    const std::size_t boxes = closer.Seen.size();
    // A form deleted by someone else is no longer the application's to delete.
    const bool mainFormKept = application.MainForm() != nullptr;
    std::fprintf(stderr, "loop ended with %d, %zu boxes seen, main form %s\n", code, boxes,
                 mainFormKept ? "kept" : "gone");
    std::fflush(stderr);
    const bool expected =
        code == 0 && boxes == (c.WhileABoxIsOpen ? 1u : 0u) && mainFormKept == !c.Deletes;
    std::_Exit(expected ? 0 : 1);
}

TEST_P(MainWindowGone, EndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlayProgramWhoseWindowGoes(GetParam()), testing::ExitedWithCode(0), "");
}

void DestroyWindow(TForm1& form)
{
    form.windowHandle()->destroy();
}

void Delete(TForm1& form)
{
    delete &form;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MainWindowGone,
    testing::Values(TGoneCase{"WindowDestroyed", false, DestroyWindow, false},
                    TGoneCase{"WindowDestroyedWhileABoxIsOpen", true, DestroyWindow, false},
                    TGoneCase{"FormDeleted", false, Delete, true},
                    TGoneCase{"FormDeletedWhileABoxIsOpen", true, Delete, true}),
    [](const testing::TestParamInfo<TGoneCase>& p) { return p.param.Name; });

struct TNoDisplayCase
{
    const char* Name;
    QStringList Arguments;
    std::vector<std::pair<const char*, const char*>> Environment;
    const char* Line; // the start of the one line
};

void PrintTo(const TNoDisplayCase& c, std::ostream* os)
{
    *os << c.Name;
}

class NoDisplay : public testing::TestWithParam<TNoDisplayCase>
{
};

// Started where there is no display, the program says why in one line and ends with
// code 1, instead of the platform's own abort. It speaks of DISPLAY only where that
// is what is missing; the seed line waits for a display.
TEST_P(NoDisplay, OneLineSaysWhyAndExitCodeIsOne)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromUtf8(name));
    for (const auto& [name, value] : GetParam().Environment)
        environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZIRPAX_PROGRAM), GetParam().Arguments);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), ExitNoDisplay);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(error.count(u'\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().Line))) << error.toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NoDisplay,
    testing::Values(
        TNoDisplayCase{"NoDisplaySet",
                       {},
                       {},
                       "Zirpax: needs a graphical display, and none could be opened (DISPLAY "
                       "is not set)\n"},
        TNoDisplayCase{"NoDisplaySetWithASeed",
                       {"--seed", "5"},
                       {},
                       "Zirpax: needs a graphical display, and none could be opened (DISPLAY "
                       "is not set)\n"},
        TNoDisplayCase{"DisplayNotThere",
                       {"--seed", "5"},
                       {{"DISPLAY", ":4242"}},
                       "Zirpax: needs a graphical display, and the display ':4242' could not "
                       "be opened\n"},
        TNoDisplayCase{"DisplayOptionNotThere",
                       {"-display", ":4243"},
                       {},
                       "Zirpax: needs a graphical display, and the display ':4243' could not "
                       "be opened\n"},
        TNoDisplayCase{"PlatformNotInstalled",
                       {"--seed", "5"},
                       {{"QT_QPA_PLATFORM", "nonsense"}, {"DISPLAY", ":0"}},
                       "Zirpax: the platform plugin 'nonsense' (from QT_QPA_PLATFORM) is not "
                       "available (available: "},
        TNoDisplayCase{"PlatformOptionNotInstalled",
                       {"--platform=nonsense:size=3"},
                       {},
                       "Zirpax: the platform plugin 'nonsense:size=3' (from the command "
                       "line) is not available (available: "},
        TNoDisplayCase{"PlatformNameWithALineBreak",
                       {},
                       {{"QT_QPA_PLATFORM", "non\nsense"}},
                       "Zirpax: the platform plugin 'non\\nsense' (from QT_QPA_PLATFORM) is "
                       "not available (available: "}),
    [](const testing::TestParamInfo<TNoDisplayCase>& p) { return p.param.Name; });

// The platforms the line offers are there: the offscreen one, which the tests use.
TEST(NoDisplay, OffersThePlatformsThatAreAvailable)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nonsense"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZIRPAX_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(20000));
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    const QString offered = error.section(QStringLiteral("(available: "), 1).chopped(2);
    EXPECT_TRUE(offered.split(QStringLiteral(", ")).contains(QStringLiteral("offscreen")))
        << error.toStdString();
}

// The window on a real X server (Xvfb) with a window manager (openbox), whose frame
// and outside events the offscreen platform only imitates. Skipped where those programs
// are not installed (a check says so by exit code 77). The screen reader's check,
// tests/desktop/orca-speech, is run by hand: Orca is at times gone before it has
// spoken on a loaded machine, which would fail the suite for Orca's sake.
class Desktop : public testing::TestWithParam<const char*>
{
};

TEST_P(Desktop, Script)
{
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(ZIRPAX_SOURCE_DIR "/tests/desktop/") + QString::fromUtf8(GetParam()),
                {QStringLiteral(ZIRPAX_PROGRAM)});
    // Each check waits for its events within bounds of its own; this one only keeps a
    // check that hangs from stopping the suite.
    ASSERT_TRUE(check.waitForFinished(600000));
    const QString output = QString::fromLocal8Bit(check.readAll());
    if (check.exitCode() == 77)
        GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Checks, Desktop,
                         testing::Values("restored-geometry", "window-destroyed",
                                         "resized-from-outside", "message-box-gone",
                                         "made-smaller"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             // restored-geometry: RestoredGeometry
                             std::string name;
                             bool upper = true;
                             for (const char c : std::string(p.param)) {
                                 if (c != '-')
                                     name += upper ? static_cast<char>(std::toupper(c)) : c;
                                 upper = c == '-';
                             }
                             return name;
                         });

} // namespace
