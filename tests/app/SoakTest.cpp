// Thousands of random user actions on every control, with message boxes closed as they
// come; run under the sanitizers this finds any read or write outside the tables.
#include "FormFixture.h"

#include <QApplication>

using namespace zirpax;
using namespace zirpax::forms;

namespace {

// Plays 10000 drawn actions on the form, texts, starts, steps, keys and mouse clicks mixed, and
// checks after each one that the run still holds together. Act makes the move and ExpectRunIntact
// looks at the simulation afterwards; a move that took the step count one further also has its
// caption and picture compared with the simulation. The actions, the texts and the keys that close
// message boxes draw from one generator, so the order of the calls decides the whole sequence.
class SoakTest : public FormTest
{
protected:
    std::uint32_t Draw(std::uint32_t n) { return Dice.Random(n); }

    QString RandomText()
    {
        static const QString pieces[] = {
            QStringLiteral("0"),  QStringLiteral("1"),    QStringLiteral("2"),
            QStringLiteral("59"), QStringLiteral("60"),   QStringLiteral("5000"),
            QStringLiteral("-"),  QStringLiteral(" "),    QStringLiteral("$"),
            QStringLiteral("x"),  QStringLiteral("abc"),  QStringLiteral("9"),
            QStringLiteral("3"),  QStringLiteral("4999"), QStringLiteral("\xe4")};
        QString text;
        // Zero, one or two pieces, so the empty text comes up as well as joined ones: "-" and "1"
        // give -1, "5000" and "9" give 50009.
        const std::uint32_t n = Draw(3);
        for (std::uint32_t i = 0; i < n; ++i)
            text += pieces[Draw(std::size(pieces))];
        return text;
    }

    // A valid number now and then, so runs of every size come about.
    QString UsefulText(bool count) { return QString::number(count ? Draw(5001) : Draw(60)); }

    void Act()
    {
        TEdit* const boxes[] = {Form->Edit1, Form->Edit2, Form->Edit3, Form->Edit4, Form->Edit5};
        static const Qt::Key keys[] = {Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Return,
                                       Qt::Key_Enter, Qt::Key_Space,   Qt::Key_Left,
                                       Qt::Key_Right, Qt::Key_Up,      Qt::Key_Down,
                                       Qt::Key_Home,  Qt::Key_End,     Qt::Key_7};
        switch (Draw(8)) {
        case 0: {
            const std::uint32_t i = Draw(5);
            // Index 4 is Edit5, the count box: its useful numbers go up to 5000, those of the four
            // coordinate boxes up to 59.
            boxes[i]->SetText(Draw(2) ? RandomText() : UsefulText(i == 4));
            break;
        }
        case 1:
            Start();
            break;
        case 2:
        case 3:
            Step();
            break;
        case 4:
            if (QWidget* w = QApplication::focusWidget())
                QTest::keyClick(w, keys[Draw(std::size(keys))]);
            break;
        case 5:
            QTest::mouseClick(Form->DrawGrid1, Qt::LeftButton, Qt::NoModifier,
                              QPoint(int(Draw(std::uint32_t(Form->DrawGrid1->width()))),
                                     int(Draw(std::uint32_t(Form->DrawGrid1->height())))));
            break;
        case 6:
            QTest::mouseClick(boxes[Draw(5)], Qt::LeftButton);
            break;
        default:
            if (QWidget* w = QApplication::focusWidget())
                QTest::keyClicks(w, RandomText());
            break;
        }
    }

    void ExpectRunIntact()
    {
        const int n = Simulation.PersonCount;
        // The last entry is Anton and the one before it Berta, so the smallest run has two
        // persons; 0 means that no start has succeeded yet.
        ASSERT_TRUE(n == 0 || (n >= 2 && n <= MaxPersons)) << n;
        if (n == 0)
            return;
        for (int k = 1; k <= n; ++k)
            ASSERT_TRUE(IsCoordinate(Simulation.Persons[k].X) &&
                        IsCoordinate(Simulation.Persons[k].Y))
                << "person " << k;
        // A start either finishes or changes nothing, so Anton and Berta always have
        // their states.
        ASSERT_EQ(Anton(Simulation).State, StateCarrier);
        ASSERT_EQ(Berta(Simulation).State, StateDenier);
    }

    // Counts the starts, by click or key, that ran to their end.
    void WatchStarts()
    {
        TButton::TNotifyEvent start = Form->Button1->OnClick;
        Form->Button1->OnClick = [this, start](TButton& sender) {
            // Counted after the call, so a handler left by an exception adds nothing.
            start(sender);
            ++Starts;
        };
    }

    int Starts = 0;

    TPcg32 Dice{20261215};
};

TEST_F(SoakTest, RandomUseKeepsEveryPersonOnTheFieldAndThePictureTrue)
{
    TModalCloser closer;
    closer.OnSeen = [&](const TSeenBox&) {
        closer.Key = Draw(2) ? Qt::Key_Return : Qt::Key_Escape;
    };
    WatchStarts();
    int steps = 0;
    for (int i = 0; i < 10000; ++i) {
        const QString label = Form->Label4->caption();
        const std::uint16_t count = Simulation.StepCount;
        Act();
        ASSERT_NO_FATAL_FAILURE(ExpectRunIntact()) << "after action " << i;
        if (Form->Label4->caption() != label || Simulation.StepCount != count) {
            // A start puts the count back to 0 and is passed over here. The cast keeps the sum in
            // 16 bits, so a step from 65535 to 0 is still seen as one step.
            if (Simulation.StepCount == static_cast<std::uint16_t>(count + 1)) {
                ++steps;
                ASSERT_EQ(Form->Label4->caption(), QString::number(Simulation.StepCount));
                ASSERT_NO_FATAL_FAILURE(ExpectPictureShowsField(*Form, Simulation));
            }
        }
    }
    // Two of the eight actions step, about 2500 in 10000, and one starts, about 1250; far fewer
    // would mean that the mix hardly exercised the form.
    EXPECT_GT(steps, 500);
    EXPECT_GT(Starts, 100);
    EXPECT_FALSE(closer.Seen.empty());
}

} // namespace
