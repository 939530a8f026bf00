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
