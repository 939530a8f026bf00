/*
 * Drives two edit boxes in one window with simulated keys, clicks and focus changes, and checks
 * what is then selected, what the text becomes and what the key handler is given. The fixture
 * builds the window anew for each test and needs it active before the test body runs, because
 * keyboard focus follows the active window.
 */
#include "forms/Edit.h"

#include "WindowTesting.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace zirpax::forms;

namespace {

class EditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        First = new TEdit(&Window);
        Second = new TEdit(&Window);
        First->setGeometry(10, 10, 60, 24);
        Second->setGeometry(10, 40, 60, 24);
        First->SetText(QStringLiteral("123"));
        Second->SetText(QStringLiteral("4567"));
        // A fatal failure here keeps the test body from running, so no test goes on without an
        // active window.
        ASSERT_TRUE(ShowActive(Window));
    }

    // Owns both boxes as their Qt parent, so the pointers below are not deleted by hand.
    QWidget Window;
    TEdit* First = nullptr;
    TEdit* Second = nullptr;
};

TEST_F(EditTest, EnteringByKeyboardOrProgramSelectsTheWholeText)
{
    First->setFocus(Qt::OtherFocusReason);
    // Placing the cursor drops any selection, so the one found below can only come from the Tab.
    Second->setCursorPosition(1);
    QTest::keyClick(First, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Second);
    EXPECT_EQ(Second->selectedText(), QStringLiteral("4567"));

    First->deselect();
    QTest::keyClick(Second, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), First);
    EXPECT_EQ(First->selectedText(), QStringLiteral("123"));

    Second->deselect();
    Second->SetFocus();
    EXPECT_EQ(Second->selectedText(), QStringLiteral("4567"));
}

TEST_F(EditTest, TypingAfterKeyboardEntryReplacesTheText)
{
    First->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(First, Qt::Key_Tab);
    QTest::keyClicks(Second, QStringLiteral("42"));
    EXPECT_EQ(Second->Text(), QStringLiteral("42"));
}

// The program enters a box and then writes its text: typing replaces the new text,
// whether the box had the keyboard already or gets it only when its window is active
// again. A box the keyboard is not in keeps no selection.
TEST_F(EditTest, TextWrittenIntoTheEnteredBoxIsSelectedWhole)
{
    Second->SetFocus();
    Second->SetText(QStringLiteral("59"));
    EXPECT_EQ(Second->selectedText(), QStringLiteral("59"));
    First->SetText(QStringLiteral("0"));
    EXPECT_TRUE(First->selectedText().isEmpty());

    QWidget other;
    ASSERT_TRUE(ShowActive(other));
    First->SetFocus(); // the window is not active: the box gets the keyboard later
    First->SetText(QStringLiteral("1800"));
    ASSERT_TRUE(ShowActive(Window));
    ASSERT_EQ(QApplication::focusWidget(), First);
    // Were 1800 not selected, the 7 would be added to it instead of replacing it.
    QTest::keyClicks(First, QStringLiteral("7"));
    EXPECT_EQ(First->Text(), QStringLiteral("7"));
}

TEST_F(EditTest, AClickPlacesTheCursorWithoutSelecting)
{
    First->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(Second, Qt::LeftButton, Qt::NoModifier, QPoint(50, 12));
    ASSERT_EQ(QApplication::focusWidget(), Second);
    EXPECT_TRUE(Second->selectedText().isEmpty());
}

TEST_F(EditTest, TheKeyPressHandlerSeesEachCharacterBeforeTheBox)
{
    QString keys;
    QStringList textsSeen;
    First->OnKeyPress = [&](TEdit& sender, QChar& key) {
        EXPECT_EQ(&sender, First);
        keys += key;
        textsSeen << sender.Text();
    };
    First->SetFocus();
    QTest::keyClicks(First, QStringLiteral("ab"));
    QTest::keyClick(First, Qt::Key_Return);
    QTest::keyClick(First, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(keys, QStringLiteral("ab\r\r"));
    // The a replaces the selected 123, so b finds a; both Enter keys then find ab and leave it as
    // it is.
    EXPECT_EQ(textsSeen, (QStringList{QStringLiteral("123"), QStringLiteral("a"),
                                      QStringLiteral("ab"), QStringLiteral("ab")}));
    EXPECT_EQ(First->Text(), QStringLiteral("ab"));
}

TEST_F(EditTest, TheHandlerCanChangeOrSwallowTheKey)
{
    First->OnKeyPress = [](TEdit&, QChar& key) {
        // A null character drops the key: of axb, a goes in as A, x is dropped and b passes
        // unchanged, giving Ab.
        if (key == u'x')
            key = QChar();
        else if (key == u'a')
            key = u'A';
    };
    First->SetFocus();
    QTest::keyClicks(First, QStringLiteral("axb"));
    EXPECT_EQ(First->Text(), QStringLiteral("Ab"));
}

TEST_F(EditTest, HoldsTextOfAnyLength)
{
    // Qt's line edit stops at 32767 characters by default, so this length would show a box that
    // kept that limit.
    const QString longText(100000, u'7');
    First->SetText(longText);
    EXPECT_EQ(First->Text(), longText);
}

} // namespace
