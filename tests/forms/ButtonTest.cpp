/*
 * Checks which input presses a button, which moves the focus away, and when the focus frame is
 * drawn. The fixture's First counts its presses through OnClick, and the tests compare that count
 * after clicks and keys. Edit, First and Second are created in tab order, so First has a neighbour
 * on both sides. The frame is judged by comparing pictures of the button taken before and after an
 * action.
 */
#include "forms/Button.h"

#include "WindowTesting.h"
#include "forms/Edit.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace zirpax::forms;

namespace {

// An edit box and two buttons in tab order, the first button counting its presses.
class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Edit = new TEdit(&Window);
        First = new TButton(&Window);
        Second = new TButton(&Window);
        Edit->setGeometry(10, 10, 50, 24);
        First->setGeometry(10, 40, 80, 30);
        Second->setGeometry(10, 80, 80, 30);
        First->OnClick = [this](TButton& sender) {
            EXPECT_EQ(&sender, First);
            ++Presses;
        };
        ASSERT_TRUE(ShowActive(Window));
        First->setFocus(Qt::OtherFocusReason);
    }

    // Sends the event straight to First, which allows the auto-repeat flag to be set;
    // QTest::keyClick gives a press and a release without it.
    void Send(QEvent::Type type, Qt::Key key, bool autoRepeat)
    {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(First, &event);
    }

    QWidget Window;
    TEdit* Edit = nullptr;
    TButton* First = nullptr;
    TButton* Second = nullptr;
    int Presses = 0;
};

TEST_F(ButtonTest, AClickPressesIt)
{
    QTest::mouseClick(First, Qt::LeftButton);
    EXPECT_EQ(Presses, 1);
}

TEST_F(ButtonTest, EnterPressesItAsTheKeyGoesDownAndOnEveryRepeat)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The two keys share one fixture, so the count starts again for each.
        Presses = 0;
        Send(QEvent::KeyPress, key, false);
        EXPECT_EQ(Presses, 1) << key;
        Send(QEvent::KeyPress, key, true);
        Send(QEvent::KeyPress, key, true);
        // One press and two repeats make 3; the release below must add nothing.
        EXPECT_EQ(Presses, 3) << key;
        Send(QEvent::KeyRelease, key, false);
        EXPECT_EQ(Presses, 3) << key;
    }
}

TEST_F(ButtonTest, TheSpaceBarPressesItOnceWhenReleased)
{
    Send(QEvent::KeyPress, Qt::Key_Space, false);
    Send(QEvent::KeyPress, Qt::Key_Space, true);
    // Neither the press nor its repeat counts. The press comes with the release, so holding the
    // bar down does not press the button over and over.
    EXPECT_EQ(Presses, 0);
    Send(QEvent::KeyRelease, Qt::Key_Space, false);
    EXPECT_EQ(Presses, 1);
}

TEST_F(ButtonTest, ArrowKeysMoveTheFocusToTheNextOrPreviousControl)
{
    struct Case
    {
        Qt::Key Key;
        bool Forward;
    };
    for (const Case& c : {Case{Qt::Key_Right, true}, Case{Qt::Key_Down, true},
                          Case{Qt::Key_Left, false}, Case{Qt::Key_Up, false}}) {
        // The previous key moved the focus away, so it is put back before the next one.
        First->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(First, c.Key);
        // The cast gives both branches a common pointer type, as TButton and TEdit are different
        // classes.
        QWidget* expected = c.Forward ? static_cast<QWidget*>(Second) : Edit;
        EXPECT_EQ(QApplication::focusWidget(), expected) << c.Key;
    }
    EXPECT_EQ(Presses, 0);
}

TEST_F(ButtonTest, OtherKeysDoNotPressIt)
{
    QTest::keyClick(First, Qt::Key_A);
    QTest::keyClick(First, Qt::Key_Escape);
    EXPECT_EQ(Presses, 0);
    EXPECT_EQ(QApplication::focusWidget(), First);
}

// What the button looks like now, as its own grab draws it.
QImage Look(TButton* button)
{
    return button->grab().toImage();
}

// The focus frame shows where the program moves the focus as the keyboard does, and on
// a clicked button once a key is used on it; a click alone shows none.
TEST_F(ButtonTest, ShowsItsFocusFrameWhenTheKeyboardIsInUse)
{
    // Taken while First still has the focus, so this is Second without a frame.
    const QImage plain = Look(Second);
    Second->SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), Second);
    const QImage framed = Look(Second);
    EXPECT_NE(framed, plain);

    // A new window whose button has had no keyboard use, so the click can be judged by itself.
    QWidget other;
    auto* button = new TButton(&other);
    // The same size as Second, so that the two pictures can be compared pixel by pixel.
    button->setGeometry(10, 10, 80, 30);
    ASSERT_TRUE(ShowActive(other));
    const QImage before = Look(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), button);
    const QImage clicked = Look(button);
    // The key does not move the focus, which the click had already set; what changes is that the
    // frame now appears.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_NE(Look(button), clicked);
    EXPECT_EQ(Look(button), framed) << "the same frame as after SetFocus";
    EXPECT_EQ(clicked, before) << "a click alone shows no frame";
}

} // namespace
