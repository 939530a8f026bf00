#include "forms/Form.h"

#include "WindowTesting.h"

#include <QBackingStore>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace zirpax::canvas;
using namespace zirpax::forms;

namespace {

TEST(FontOf, TakesTheFirstFamilyTheSystemHasAtTheGivenPixelHeight)
{
    const QString present = QFontDatabase::families().front();
    const QFont font = FontOf({QStringLiteral("No Such Family 1"), present}, -13);
    EXPECT_EQ(font.family(), present);
    EXPECT_EQ(font.pixelSize(), 13);
}

TEST(FontOf, FallsBackToTheSystemFontWhenNoFamilyIsThere)
{
    const QFont font = FontOf({QStringLiteral("No Such Family 1")}, 13);
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(font.pixelSize(), 13);
}

TEST(Form, OpensInItsDesignedStateAndReportsItsClosing)
{
    TForm form;
    form.WindowState = TWindowState::wsMaximized;
    int closed = 0;
    form.OnClosed = [&] { ++closed; };
    form.Show();
    EXPECT_TRUE(form.isMaximized());
    EXPECT_TRUE(form.close());
    EXPECT_EQ(closed, 1);
}

TEST(Form, PaintsItsBackgroundInItsColour)
{
    TForm form;
    form.SetColor(clBtnFace);
    form.resize(50, 40);
    const QImage picture = form.grab().toImage();
    EXPECT_EQ(picture.pixel(25, 20), clBtnFace);
}

QSize AllScreens()
{
    QRect all;
    for (const QScreen* screen : QGuiApplication::screens())
        all |= screen->geometry();
    return all.size();
}

// Its largest size is all screens together, or its designed size where that is larger.
TEST(Form, GrowsNoLargerThanAllScreensOrItsDesignedSize)
{
    const QSize screens = AllScreens();
    const QSize designs[] = {{655, 562}, screens + QSize(100, 50)};
    for (const QSize& design : designs) {
        TForm form;
        form.SetBounds(QRect(QPoint(208, 96), design));
        EXPECT_EQ(form.maximumSize(), screens.expandedTo(design)) << design.width();
    }
}

// Whether the form shows at its designed outer bounds with the frame the platform
// reports known, so that the client area has been fitted inside it.
bool Fitted(const TForm& form, const QRect& designed)
{
    return form.frameGeometry() == designed && form.frameGeometry().size() != form.size();
}

// A size set from outside, as a window system reports it, past the largest size goes
// back to it before it is painted, so the window's picture (its backing store) never
// takes the size asked for; a size within it is kept.
TEST(Form, ASizeFromOutsideStaysWithinTheLargestSize)
{
    const QSize screens = AllScreens();
    const QSize asked[] = {{32000, 32000}, screens * 4, {700, 600}};
    for (const QSize& size : asked) {
        TForm form;
        const QRect designed(208, 96, 655, 562);
        form.SetBounds(designed);
        ASSERT_TRUE(ShowActive(form));
        // The designed bounds first, fitted to the frame the platform reports: a resize
        // asked before the frame is known is undone by the fit that follows it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Fitted(form, designed); }, 30000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        form.windowHandle()->resize(size);
        const QSize expected = size.boundedTo(screens);
        SCOPED_TRACE(testing::PrintToString(size));
        // The comparison below says what came instead.
        (void)QTest::qWaitFor([&] { return form.size() == expected; }, 30000);
        EXPECT_EQ(form.size(), expected);
        form.repaint();
        EXPECT_EQ(form.backingStore()->size(), expected);
    }
}

// A size set from outside below the designed client area (the designed outer size less
// the frame the platform reports) goes back to it, on either side that is too small:
// the controls at their designed places are never cut off.
TEST(Form, ASizeFromOutsideStaysAtLeastTheDesignedClientArea)
{
    const QRect designed(208, 96, 655, 562);
    const QSize asked[] = {{1, 1}, {100, 100}, {700, 500}, {500, 700}};
    for (const QSize& size : asked) {
        SCOPED_TRACE(testing::PrintToString(size));
        TForm form;
        form.SetBounds(designed);
        ASSERT_TRUE(ShowActive(form));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Fitted(form, designed); }, 30000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QSize client = form.size();
        form.windowHandle()->resize(size);
        const QSize expected = size.expandedTo(client);
        (void)QTest::qWaitFor([&] { return form.size() == expected; }, 30000);
        EXPECT_EQ(form.size(), expected);
    }
}

} // namespace
