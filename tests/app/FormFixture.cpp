#include "FormFixture.h"

#include <array>

using namespace zirpax;
using namespace zirpax::forms;

void FormTest::SetUp()
{
    Form = std::make_unique<TForm1>(Simulation, Random);
    Form->Show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
}

void FormTest::Type(TEdit* box, const QString& text)
{
    box->SetFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
    ASSERT_EQ(box->Text(), text);
}

TColor FormTest::Shown(int X, int Y) const
{
    const TRect square = Form->DrawGrid1->CellRect(Y, X);
    return Form->DrawGrid1->Image().pixel(square.Left + 1, square.Top + 1);
}

TColor ColourOf(char state)
{
    // Written out rather than taken from the colour constants, so a wrong constant
    // shows as a wrong picture.
    switch (state) {
    case StateCarrier:
        return qRgb(255, 0, 0);
    case StateDenier:
        return qRgb(0, 128, 0);
    case StatePassive:
        return qRgb(0, 255, 255);
    default:
        return qRgb(255, 255, 255);
    }
}

void ExpectPictureShowsField(const TForm1& form, const TSimulation& simulation)
{
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y) {
            const TRect square = form.DrawGrid1->CellRect(Y, X);
            ASSERT_EQ(form.DrawGrid1->Image().pixel(square.Left + 1, square.Top + 1),
                      ColourOf(simulation.Field[X][Y].State))
                << "cell " << X << "," << Y;
        }
}

void ExpectSameState(const TSimulation& a, const TSimulation& b)
{
    EXPECT_EQ(a.PersonCount, b.PersonCount);
    EXPECT_EQ(a.StepCount, b.StepCount);
    EXPECT_EQ(a.BertaReached, b.BertaReached);
    for (int k = 1; k <= MaxPersons; ++k) {
        const TPerson& p = a.Persons[k];
        const TPerson& q = b.Persons[k];
        ASSERT_EQ((std::array{p.X, p.Y, int(p.State)}), (std::array{q.X, q.Y, int(q.State)}))
            << "person " << k;
    }
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y) {
            const TCell& c = a.Field[X][Y];
            const TCell& d = b.Field[X][Y];
            ASSERT_EQ((std::array{int(c.State), c.Tally}), (std::array{int(d.State), d.Tally}))
                << "cell " << X << "," << Y;
        }
}
