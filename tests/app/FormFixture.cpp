/*
 * Drives the real window for the tests and reads back what it shows. The fixture waits until the
 * window is active before its helpers type or click, and colours are compared through one pixel of
 * each cell's square in the grid's image. StartProgram instead runs the built program as a
 * separate process, apart from the fixture.
 */
#include "FormFixture.h"

#include <array>

#include <QProcess>

using namespace zirpax;
using namespace zirpax::canvas;
using namespace zirpax::forms;

void FormTest::SetUp()
{
    Form = std::make_unique<TForm1>(Simulation, Random);
    Form->Show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), 30000));
}

void FormTest::Type(TEdit* box, const QString& text)
{
    box->SetFocus();
    box->selectAll();
    // An empty text sends no keys and would leave the selected old text standing, so Delete
    // removes it.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
    ASSERT_EQ(box->Text(), text);
}

TColor FormTest::Shown(int X, int Y) const
{
    // The indices swap: field cell (3, 7) is CellRect(7, 3).
    const TRect square = Form->DrawGrid1->CellRect(Y, X);
    return Form->DrawGrid1->Image().pixel(square.Left + 1, square.Top + 1);
}

void ExpectPictureShowsField(const TForm1& form, const TSimulation& simulation)
{
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y) {
            const TRect square = form.DrawGrid1->CellRect(Y, X);
            ASSERT_EQ(form.DrawGrid1->Image().pixel(square.Left + 1, square.Top + 1),
                      ExpectedColour(simulation.Field[X][Y].State))
                << "cell " << X << "," << Y;
        }
}

TStartedProgram StartProgram(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZIRPAX_PROGRAM), arguments);
    EXPECT_TRUE(program.waitForStarted());
    program.setReadChannel(QProcess::StandardError);
    // Ends with a full line or the program's exit; a wait that times out after 10 seconds starts
    // over.
    while (!program.canReadLine() && program.state() == QProcess::Running)
        program.waitForReadyRead(10000);
    TStartedProgram started;
    started.FirstLine = QString::fromLocal8Bit(program.readLine());
    // Taken before the kill, which ends a program still running.
    started.KeptItsWindow = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    return started;
}

QProcessEnvironment OffscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}
