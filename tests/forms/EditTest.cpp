/*
 * Checks how a TEdit behaves under focus changes, typing, writes by the program, key handlers and
 * accessibility queries. Each test starts from two boxes holding "123" and "4567" in an active
 * window, then drives them with simulated keys and clicks or direct calls. Results are read back
 * from the box itself or through Qt's accessible interfaces. Several expectations rest on one
 * rule: entry by Tab or SetFocus selects the whole text, so the first typed character replaces it.
 */
#include "forms/Edit.h"

#include "WindowTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace zirpax::forms;

namespace {

class EditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt's default tab order is the order of creation, so Tab leads from First to Second.
        // Window is the parent of both and deletes them.
        First = new TEdit(&Window);
        Second = new TEdit(&Window);
        First->setGeometry(10, 10, 60, 24);
        Second->setGeometry(10, 40, 60, 24);
        First->SetText(QStringLiteral("123"));
        Second->SetText(QStringLiteral("4567"));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, which relies on an
        // active window for its focus changes.
        ASSERT_TRUE(ShowActive(Window));
    }

    QWidget Window;
    TEdit* First = nullptr;
    TEdit* Second = nullptr;
};

TEST_F(EditTest, EnteringByKeyboardOrProgramSelectsTheWholeText)
{
    First->setFocus(Qt::OtherFocusReason);
    Second->setCursorPosition(1);
    QTest::keyClick(First, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Second);
    EXPECT_EQ(Second->selectedText(), QStringLiteral("4567"));

    // Clears any selection left in First, so the one found after Backtab can only come from
    // entering it again.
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
    // The "4" replaces the selected "4567"; nothing is selected any more when "2" arrives, so it
    // is appended.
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
    QTest::keyClicks(First, QStringLiteral("7"));
    EXPECT_EQ(First->Text(), QStringLiteral("7"));
}

TEST_F(EditTest, AClickPlacesTheCursorWithoutSelecting)
{
    First->setFocus(Qt::OtherFocusReason);
    // The point is in the box's own coordinates: 50 of its 60 pixels across and half of its 24
    // down.
    QTest::mouseClick(Second, Qt::LeftButton, Qt::NoModifier, QPoint(50, 12));
    ASSERT_EQ(QApplication::focusWidget(), Second);
    EXPECT_TRUE(Second->selectedText().isEmpty());
}

TEST_F(EditTest, TheKeyPressHandlerSeesEachCharacterBeforeTheBox)
{
    QString keys;
    QStringList textsSeen;
    // The text is recorded before the key takes effect: "a" still sees "123", "b" sees "a", and
    // both Return and the keypad's Enter arrive as '\r' and see "ab", which they leave unchanged.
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
    EXPECT_EQ(textsSeen, (QStringList{QStringLiteral("123"), QStringLiteral("a"),
                                      QStringLiteral("ab"), QStringLiteral("ab")}));
    EXPECT_EQ(First->Text(), QStringLiteral("ab"));
}

TEST_F(EditTest, TheHandlerCanChangeOrSwallowTheKey)
{
    // A null QChar drops the key. From "axb" the box gets "A", nothing and "b", and as SetFocus
    // selected "123", only "Ab" remains.
    First->OnKeyPress = [](TEdit&, QChar& key) {
        if (key == u'x')
            key = QChar();
        else if (key == u'a')
            key = u'A';
    };
    First->SetFocus();
    QTest::keyClicks(First, QStringLiteral("axb"));
    EXPECT_EQ(First->Text(), QStringLiteral("Ab"));
}

// A screen reader joins the runs of attributes to read a line: each run must cover
// the text, or the line is read short (Orca said "180" for 1800 when each character
// was an empty run of its own).
TEST_F(EditTest, ToAScreenReaderItsTextIsOneRunOfAttributes)
{
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(Second)->textInterface();
    ASSERT_NE(text, nullptr);
    // Offset 4 is the position after the last character and must still report the run 0 to 4; only
    // 5 is out of range.
    for (int offset = 0; offset <= 4; ++offset) {
        // Starts at -2 because -1 is the answer for an invalid offset, so outputs left unwritten
        // can be told apart from it.
        int start = -2, end = -2;
        text->attributes(offset, &start, &end);
        EXPECT_EQ(start, 0) << offset;
        EXPECT_EQ(end, 4) << offset;
    }
    int start = 0, end = 0;
    text->attributes(5, &start, &end);
    EXPECT_EQ(start, -1);
}

// What else a screen reader asks of the box is what the box holds and does.
TEST_F(EditTest, ToAScreenReaderItIsAnEditableTextWithItsSelectionAndCursor)
{
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Second);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_TRUE(box->state().editable);
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("4567"));
    QAccessibleTextInterface* text = box->textInterface();
    EXPECT_EQ(text->characterCount(), 4);
    EXPECT_EQ(text->text(1, 3), QStringLiteral("56"));

    QTest::keyClick(First, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Second);
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);

    // The first argument is the selection's index, and the end offset is exclusive: 1 to 3 covers
    // "56".
    text->setSelection(0, 1, 3);
    EXPECT_EQ(Second->selectedText(), QStringLiteral("56"));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setCursorPosition(2);
    EXPECT_EQ(text->cursorPosition(), 2);
    // offsetAtPoint takes screen coordinates, hence the mapping; a point at the left edge belongs
    // to offset 0.
    EXPECT_EQ(text->offsetAtPoint(Second->mapToGlobal(QPoint(1, 12))), 0);
    EXPECT_FALSE(text->characterRect(0).isEmpty());
    EXPECT_TRUE(text->characterRect(4).isEmpty());

    QAccessibleEditableTextInterface* editable = box->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    // Offsets 1 to 3 of "4567" are "56", so replacing them with "0" gives "407"; the insertion at
    // 3 is then at the very end.
    editable->replaceText(1, 3, QStringLiteral("0"));
    EXPECT_EQ(Second->Text(), QStringLiteral("407"));
    editable->insertText(3, QStringLiteral("1"));
    EXPECT_EQ(Second->Text(), QStringLiteral("4071"));
    editable->deleteText(0, 1);
    EXPECT_EQ(Second->Text(), QStringLiteral("071"));
}

TEST_F(EditTest, HoldsTextOfAnyLength)
{
    // Well above 32767, the default maximum length of a QLineEdit.
    const QString longText(100000, u'7');
    First->SetText(longText);
    EXPECT_EQ(First->Text(), longText);
}

} // namespace
