/*
 * Checks the application's title, its message and error boxes, what becomes of exceptions thrown
 * in handlers, and the main loop. A modal box blocks the call that opens it, so a TModalCloser
 * must exist before that call; it presses a key to close the box and keeps what it saw in Seen,
 * which the test reads afterwards. A failing handler must end in such a box and not in an
 * exception that travels on through Qt. The loop test needs an application that has no main form
 * yet.
 */
#include "forms/Application.h"

#include "WindowTesting.h"
#include "forms/Button.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/Texts.h"

#include <stdexcept>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace zirpax::forms;

namespace {

struct TitleCase
{
    const char* Path;
    const char* Title;
};

TEST(ApplicationTitle, IsTheFileNameCutAtItsFirstDotWithTheRestInLowerCase)
{
    // The folder goes first, so the dot in "a.b" does not cut anything. The first letter keeps its
    // case: "ZIRPAX.EXE" gives "Zirpax", but "zirpax" stays small. A name that begins with its dot
    // leaves nothing.
    const TitleCase cases[] = {
        {"/usr/bin/Zirpax", "Zirpax"},
        {"/opt/zirpax/ZIRPAX.EXE", "Zirpax"},
        {"zirpax", "zirpax"},
        {"/home/a.b/Zirpax.tar.gz", "Zirpax"},
        {"/x/MyProg.Extra.Parts", "Myprog"},
        {"/x/.hidden", ""},
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(TitleFromExecutable(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Title))
            << c.Path;
}

TEST(ApplicationTitle, ComesFromTheRunningExecutable)
{
    // This is the name of the test program itself, so renaming the executable breaks the test.
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("forms_test"));
}

QPoint ScreenCentre()
{
    // The available area leaves out panels and task bars, so this can differ from the centre of
    // the whole screen.
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}

TEST(ShowMessage, IsAPlainModalBoxWithOneOkThatEnterAndEscPress)
{
    // Qt has separate codes for the main Enter key (Key_Return) and the one on the keypad
    // (Key_Enter), so both are tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        TModalCloser closer(key);
        ShowMessage(QStringLiteral("Nur zwischen 0 und 59 !"));
        ASSERT_EQ(closer.Seen.size(), 1u) << key;
        const TSeenBox& box = closer.Seen.front();
        EXPECT_EQ(box.Title, ApplicationTitle());
        EXPECT_EQ(box.Text, QStringLiteral("Nur zwischen 0 und 59 !"));
        EXPECT_EQ(box.Icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.Buttons, QStringList{QStringLiteral("OK")});
        EXPECT_TRUE(box.ApplicationModal);
        // A few pixels are allowed because the centre of a rectangle is rounded to whole pixels.
        EXPECT_LE((box.Frame.center() - ScreenCentre()).manhattanLength(), 2);
    }
}

// Whatever a user typed comes back in a box as the very characters typed, and the box
// stays on the screen however long the text is, still ending as the text ends.
TEST(ShowMessage, ShowsAnyTextAsPlainTextAndFitsTheScreen)
{
    // Both long texts have about 10000 characters, but this one offers no space to break a line
    // at, while the words offer one after every fourth letter.
    const QString digits(10000, u'7');
    QString words;
    for (int i = 0; i < 2000; ++i)
        words += QStringLiteral("word ");
    // Markup must not be rendered, and the "&" must not be swallowed as the mark of a shortcut
    // key.
    const QString texts[] = {
        QStringLiteral("<b>x</b>"),
        QStringLiteral("<img width=3000 height=3000 src=x>"),
        QStringLiteral("a < b & c > d"),
        QStringLiteral("'") + digits + QStringLiteral("' is not a valid integer value."),
        words,
    };
    // ShowErrorBox must also show "<b>x</b>" unchanged, so the full stop that ErrorBoxTest expects
    // does not come from this function.
    for (const auto show : {&ShowMessage, &ShowErrorBox})
        for (const QString& text : texts) {
            SCOPED_TRACE(text.left(40).toStdString());
            TModalCloser closer;
            show(text);
            ASSERT_EQ(closer.Seen.size(), 1u);
            const TSeenBox& box = closer.Seen.front();
            EXPECT_EQ(box.Format, Qt::PlainText);
            EXPECT_TRUE(box.Screen.contains(box.Frame))
                << box.Frame.width() << "x" << box.Frame.height();
            if (text.size() < 100) {
                EXPECT_EQ(box.Text, text);
                continue;
            }
            // Broken into lines and cut in the middle: what is shown is the text's
            // beginning, an ellipsis, and its end.
            const qsizetype cut = box.Text.indexOf(QChar(0x2026));
            ASSERT_GE(cut, 0) << box.Text.toStdString();
            // The box may put line breaks where the text had spaces or nothing, so both sides are
            // compared without either. The parameter is a copy, which remove may change in place.
            const auto withoutSpace = [](QString t) { return t.remove(u' ').remove(u'\n'); };
            const QString start = withoutSpace(box.Text.left(cut));
            const QString end = withoutSpace(box.Text.mid(cut + 1));
            EXPECT_GT(start.size(), 100);
            EXPECT_TRUE(withoutSpace(text).startsWith(start));
            // Every text ends with an empty string, so without this check the next one would pass
            // even if the end were lost.
            EXPECT_FALSE(end.isEmpty());
            EXPECT_TRUE(withoutSpace(text).endsWith(end));
        }
}

struct ErrorCase
{
    const char* Message;
    const char* Shown;
};

// A window with one button whose handler throws, as a command that fails does.
class ErrorBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window is the parent and deletes the button, so the fixture must not.
        Button = new TButton(&Window);
        Button->setGeometry(10, 10, 80, 30);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test clicks into a
        // window that never became active.
        ASSERT_TRUE(ShowActive(Window));
    }

    QWidget Window;
    TButton* Button = nullptr;
};

TEST_F(ErrorBoxTest, ShowsTheMessageOfAFailedHandlerWithAStopIconAndAFullStop)
{
    // A full stop is added only where the message lacks one. The bytes of the message are read as
    // UTF-8, so the two bytes of the umlaut must show as one letter.
    const ErrorCase cases[] = {
        {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
        {"Already ends with a full stop.", "Already ends with a full stop."},
        {"Umlaut \xc3\xa4", "Umlaut \xc3\xa4."},
    };
    for (const ErrorCase& c : cases) {
        Button->OnClick = [&](TButton&) { throw std::runtime_error(c.Message); };
        TModalCloser closer;
        // The click is delivered at once: the handler throws and the box opens and closes before
        // this call returns, so Seen is complete on the next line.
        EXPECT_NO_THROW(QTest::mouseClick(Button, Qt::LeftButton));
        ASSERT_EQ(closer.Seen.size(), 1u) << c.Message;
        const TSeenBox& box = closer.Seen.front();
        EXPECT_EQ(box.Text, QString::fromUtf8(c.Shown));
        EXPECT_EQ(box.Title, ApplicationTitle());
        EXPECT_EQ(box.Icon, QMessageBox::Critical);
        EXPECT_EQ(box.Buttons, QStringList{QStringLiteral("OK")});
        EXPECT_TRUE(box.ApplicationModal);
    }
}

TEST_F(ErrorBoxTest, ClosesByEnterOrEscAndLeavesTheButtonWorking)
{
    int calls = 0;
    Button->OnClick = [&](TButton&) {
        if (++calls == 1)
            throw std::runtime_error("first press fails");
    };
    // One closer serves both clicks. Two calls but a single box show that the second press ran
    // normally after the first had failed.
    TModalCloser closer(Qt::Key_Escape);
    QTest::mouseClick(Button, Qt::LeftButton);
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(closer.Seen.size(), 1u);
}

// An object whose every event handler throws, standing for any handler the library
// does not wrap itself.
class TThrowingObject : public QObject
{
public:
    bool event(QEvent*) override { throw std::logic_error("handler failed"); }
};

TEST(ApplicationObject, CatchesAnExceptionBeforeQtsLoopSeesIt)
{
    TThrowingObject object;
    TModalCloser closer;
    // sendEvent does not take ownership, so the event can live on the stack; postEvent would need
    // one made with new.
    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&object, &event));
    ASSERT_EQ(closer.Seen.size(), 1u);
    EXPECT_EQ(closer.Seen.front().Text, QStringLiteral("handler failed."));
    EXPECT_EQ(closer.Seen.front().Icon, QMessageBox::Critical);
}

TEST(ApplicationObject, NamesAnExceptionOfNoKnownType)
{
    TModalCloser closer;
    // An int has no message to show, hence the fixed text below. The result is false when the
    // handler threw, which lets a caller notice the failure.
    EXPECT_TRUE(!InvokeHandler([] { throw 42; }));
    ASSERT_EQ(closer.Seen.size(), 1u);
    EXPECT_EQ(closer.Seen.front().Text, QStringLiteral("Unknown exception."));
}

TEST(ApplicationObject, ShowsTheMainFormAsDesignedAndEndsTheLoopWhenItCloses)
{
    TApplication& application = TestApplication();
    ASSERT_EQ(application.MainForm(), nullptr); // no other test makes one
    TForm& form = application.CreateForm<TForm>();
    form.WindowState = TWindowState::wsMaximized;
    // The first form created becomes the main form, and a later one must not take its place.
    TForm& second = application.CreateForm<TForm>();
    EXPECT_EQ(application.MainForm(), &form);

    bool shownMaximised = false;
    // A timer of 0 ms fires once the loop runs. The state has to be read there, because the form
    // is no longer visible when Run returns.
    QTimer::singleShot(0, [&] {
        shownMaximised = form.isVisible() && form.isMaximized();
        // With the second form still open, the loop can end only because the main form closed, not
        // because the last window did.
        second.show();
        form.close();
    });
    // Nothing here shows the main form, so Run has to do it, in the window state set above.
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(shownMaximised);
    // Still open after the loop, so it is closed here to keep it out of the way of later tests.
    second.close();
}

} // namespace
