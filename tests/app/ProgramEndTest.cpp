// The program ends when its main window is gone, whatever is open at the time.
#include "FormFixture.h"

#include <memory>

#include <QApplication>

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
    TClockRandom random;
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

} // namespace
