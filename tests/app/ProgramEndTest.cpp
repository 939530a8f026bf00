// The program ends when its main window is gone, whatever is open at the time.
#include "FormFixture.h"

#include <memory>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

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

// Started where there is no display, the program says so in one line and ends with
// code 1, instead of the platform's own abort.
TEST(ProgramEnd, WithoutADisplayOneLineAndExitCodeOne)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromUtf8(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZIRPAX_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(error.count(u'\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Zirpax: needs a graphical display")))
        << error.toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

// The restored geometry once more on a real X server (Xvfb) with a window manager
// (openbox), whose frame the offscreen platform only imitates. Skipped where those
// programs are not installed.
TEST(Desktop, RestoredUnderAWindowManagerTheFrameHasTheDesignedBounds)
{
    for (const char* tool : {"xvfb-run", "openbox", "xdotool", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(ZIRPAX_SOURCE_DIR "/tests/desktop/restored-geometry"),
                {QStringLiteral(ZIRPAX_PROGRAM)});
    ASSERT_TRUE(check.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
}

} // namespace
