/*
 * Presses the step button of the form in several ways and checks that the step count, the caption
 * of Label4 and the painted field agree afterwards. Start fills the simulation from the edit boxes
 * and Step advances it once; the tests then read the result from Simulation and from the picture.
 * All but one test call Start first, because a step without it has no persons to work on.
 */
#include "FormFixture.h"

#include <QApplication>
#include <QKeyEvent>

using namespace zirpax;
using namespace zirpax::canvas;
using namespace zirpax::forms;

namespace {

using StepCommandTest = FormTest;

TEST_F(StepCommandTest, TheFirstStepsAfterADefaultStartCountAndPaintTheField)
{
    Start();
    Step();
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("1"));
    EXPECT_EQ(Simulation.StepCount, 1);
    // Only Anton carries the rumour yet and only Berta denies it.
    const TPerson& anton = Anton(Simulation);
    const TPerson& berta = Berta(Simulation);
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y) {
            TColor expected = clWhite;
            if (X == anton.X && Y == anton.Y)
                expected = clRed;
            else if (X == berta.X && Y == berta.Y)
                expected = clAqua;
            // An assertion rather than an expectation, so a wrong picture stops at its first bad
            // cell and doesn't report thousands of them.
            ASSERT_EQ(Shown(X, Y), expected) << X << "," << Y;
        }

    Step();
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("2"));
    ExpectPictureShowsField(*Form, Simulation);
}

TEST_F(StepCommandTest, ManyStepsSpreadTheRumourAndThePictureFollowsTheField)
{
    Form->Edit5->SetText(QStringLiteral("5000"));
    Start();
    // Calls the click handler directly, so focus and key handling play no part in these 300 steps.
    for (int i = 0; i < 300; ++i)
        Form->Button2Click(*Form->Button2);
    ExpectPictureShowsField(*Form, Simulation);
    int carriers = 0;
    // Looks only at indices 1 to PersonCount - 2; with a PersonCount of 5000 that is 1 to 4998.
    for (int k = 1; k <= Simulation.PersonCount - 2; ++k)
        carriers += Simulation.Persons[k].State == StateCarrier;
    EXPECT_GT(carriers, 1);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("300"));
}

TEST_F(StepCommandTest, ANewStartResetsTheCountButNotTheLabel)
{
    Start();
    Step();
    Step();
    Start();
    EXPECT_EQ(Simulation.StepCount, 0);
    // Start leaves the old caption standing: after two steps it still reads "2" while the count is
    // 0, until the next step writes "1".
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("2"));
    Step();
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("1"));
}

// The count is an unsigned 16-bit number: the step after 65535 shows 0.
TEST_F(StepCommandTest, TheCountWrapsToZeroAfter65535)
{
    Start();
    // Set by hand to save 65535 real steps.
    Simulation.StepCount = 65535;
    Step();
    EXPECT_EQ(Simulation.StepCount, 0);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("0"));
    Step();
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("1"));
}

TEST_F(StepCommandTest, AStepBeforeAnyStartPaintsAWhiteFieldAndCounts)
{
    Step();
    EXPECT_EQ(Simulation.PersonCount, 0);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("1"));
    // One re-seed is expected although there is nobody to move.
    EXPECT_EQ(Reseeds, 1);
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y)
            ASSERT_EQ(Shown(X, Y), clWhite) << X << "," << Y;
}

TEST_F(StepCommandTest, HoldingEnterOnLabernStepsOncePerRepeatedKeyStroke)
{
    Start();
    Form->Button2->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                        i > 0);
        QApplication::sendEvent(Form->Button2, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // The release must not step again, or the count would be 6.
    QApplication::sendEvent(Form->Button2, &release);
    EXPECT_EQ(Simulation.StepCount, 5);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("5"));
}

TEST_F(StepCommandTest, TheSpaceBarAndAClickStepAsWell)
{
    Start();
    Form->Button2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Form->Button2, Qt::Key_Space);
    Step();
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("2"));
}

} // namespace
