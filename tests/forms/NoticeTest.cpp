// The notice as a screen reader meets it: a notification that appears anew with each
// text, the same text again included, in a window that shows nothing of it and whose
// focus it never takes.
#include "forms/Notice.h"

#include "tests/forms/AccessibleEvents.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using zirpax::forms::TNotice;

namespace {

TEST(Notice, IsANotificationThatAppearsWithEachText)
{
    QWidget window;
    window.resize(200, 100);
    auto* notice = new TNotice(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(notice);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Notification);
    EXPECT_FALSE(notice->isVisible());

    TAccessibleEvents events;
    for (const QString& text :
         {QStringLiteral("Schritt 1"), QStringLiteral("Schritt 1"), QStringLiteral("Schritt 2")}) {
        SCOPED_TRACE(text.toStdString());
        events.Clear();
        notice->Tell(text);
        EXPECT_EQ(accessible->text(QAccessible::Name), text);
        EXPECT_EQ(events.Count(notice, QAccessible::ObjectShow), 1);
    }
    EXPECT_TRUE(notice->size().isEmpty());
}

TEST(Notice, NeverTakesTheFocus)
{
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* notice = new TNotice(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    box->setFocus();
    notice->Tell(QStringLiteral("Schritt 1"));
    EXPECT_EQ(window.focusWidget(), box);
    EXPECT_EQ(notice->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_NE(window.focusWidget(), notice);
}

} // namespace
