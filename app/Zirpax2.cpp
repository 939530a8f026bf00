#include "Zirpax2.h"

#include "app/SpokenTexts.h"
#include "canvas/Colors.h"
#include "forms/Dialogs.h"
#include "forms/DrawGrid.h"
#include "forms/Label.h"
#include "forms/Notice.h"
#include "runtime/Conversion.h"
#include "ui_Zirpax2.h"
#include "view/FieldView.h"

namespace zirpax {

namespace {

// The designed fonts, then look-alikes of the same widths where a system lacks them,
// so "Startkonfiguration" still fits its button.
const QStringList SystemFont{QStringLiteral("System")};
const QStringList ArialFont{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans")};

int ReadInt(const forms::TEdit& box)
{
    return StrToInt(box.Text().toStdString());
}

// A value out of range: the message and a wait for its closing, the focus to the
// box, the default and its text in the box. A screen reader, which reads the box as the
// focus comes to it, is told that its value was replaced.
int Replace(forms::TEdit& box, const char* message, int fallback)
{
    forms::ShowMessage(QString::fromUtf8(message));
    box.setAccessibleDescription(ReplacedText(fallback));
    box.SetFocus();
    box.SetText(QString::fromStdString(IntToStr(fallback)));
    return fallback;
}

// A box's value typed or read anew is no longer a replaced one. Only a change is
// raised: each would be an event for a screen reader.
void ForgetReplaced(forms::TEdit& box)
{
    if (!box.accessibleDescription().isEmpty())
        box.setAccessibleDescription({});
}

int ReadCoordinate(forms::TEdit& box, int fallback)
{
    const int v = ReadInt(box);
    return IsCoordinate(v) ? v : Replace(box, "Nur zwischen 0 und 59 !", fallback);
}

int ReadPersonCount(forms::TEdit& box)
{
    // A run needs Anton and Berta, so a single person is refused like any other count
    // the table cannot hold.
    const int v = ReadInt(box);
    return v >= MinPersons && v <= MaxPersons
               ? v
               : Replace(box, "Nur zwischen 0 und 5000 !", DefaultPersons);
}

} // namespace

TForm1::TForm1(TSimulation& simulation, TWindowRandom& random, QWidget* parent)
    : forms::TForm(parent), Design(std::make_unique<Ui::Form1>()), Simulation(simulation),
      Random(random)
{
    // The window's font first, so Button1's own font is not overridden by it. The
    // designer file stores point sizes only; the form's heights are in pixels.
    setFont(forms::FontOf(SystemFont, -13));
    Design->setupUi(this);
    Design->Button1->setFont(forms::FontOf(ArialFont, -13));

    Label1 = Design->Label1;
    Label2 = Design->Label2;
    Label3 = Design->Label3;
    Label4 = Design->Label4;
    Label5 = Design->Label5;
    Label6 = Design->Label6;
    Label7 = Design->Label7;
    Edit1 = Design->Edit1;
    Edit2 = Design->Edit2;
    Edit3 = Design->Edit3;
    Edit4 = Design->Edit4;
    Edit5 = Design->Edit5;
    Button1 = Design->Button1;
    Button2 = Design->Button2;
    DrawGrid1 = Design->DrawGrid1;

    // The form description's position, and its size, which setupUi gave the client
    // area, are the outer frame's.
    SetBounds(QRect(QPoint(208, 96), size()));
    SetColor(forms::TSystemColor::clBtnFace);
    WindowState = forms::TWindowState::wsMaximized;

    Edit1->OnKeyPress = [this](forms::TEdit& s, QChar& k) { Edit1KeyPress(s, k); };
    Edit2->OnKeyPress = [this](forms::TEdit& s, QChar& k) { Edit2KeyPress(s, k); };
    Edit3->OnKeyPress = [this](forms::TEdit& s, QChar& k) { Edit3KeyPress(s, k); };
    Edit4->OnKeyPress = [this](forms::TEdit& s, QChar& k) { Edit4KeyPress(s, k); };
    Edit5->OnKeyPress = [this](forms::TEdit& s, QChar& k) { Edit5KeyPress(s, k); };
    Button1->OnClick = [this](forms::TButton& s) { Button1Click(s); };
    Button2->OnClick = [this](forms::TButton& s) { Button2Click(s); };

    // Before the first command: what a screen reader says of the counter, "Labern"
    // and the plain field. The boxes' names are in the form description.
    Label4->setAccessibleName(StepText(0));
    Button2->setAccessibleDescription(StepText(0));
    DrawGrid1->setAccessibleName(FieldName());
    DrawGrid1->setAccessibleDescription(FieldDescription());
    Notice = new forms::TNotice(this);

    // Once the user types into a box, it no longer holds a replaced value.
    for (forms::TEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5})
        connect(box, &QLineEdit::textEdited, box, [box] { ForgetReplaced(*box); });

    // The first control of the tab order has the focus when the window opens.
    Edit1->SetFocus();
}

TForm1::~TForm1() = default;

namespace {

constexpr QChar EnterKey{13};

} // namespace

void TForm1::Edit1KeyPress(forms::TEdit&, QChar& Key)
{
    if (Key == EnterKey)
        Edit2->SetFocus();
}

void TForm1::Edit2KeyPress(forms::TEdit&, QChar& Key)
{
    if (Key == EnterKey)
        Edit3->SetFocus();
}

void TForm1::Edit3KeyPress(forms::TEdit&, QChar& Key)
{
    if (Key == EnterKey)
        Edit4->SetFocus();
}

void TForm1::Edit4KeyPress(forms::TEdit&, QChar& Key)
{
    if (Key == EnterKey)
        Edit5->SetFocus();
}

void TForm1::Edit5KeyPress(forms::TEdit&, QChar& Key)
{
    if (Key == EnterKey)
        Button1->SetFocus();
}

void TForm1::Button1Click(forms::TButton&)
{
    for (forms::TEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5})
        ForgetReplaced(*box);
    // All five boxes are read and tested first, in this order. A box without a whole
    // number throws EConvertError at its read, which ends the command before anything
    // has changed: the previous run, its count and its picture stay as they were.
    const int persons = ReadPersonCount(*Edit5);
    const int antonX = ReadCoordinate(*Edit1, DefaultAnton.X);
    const int antonY = ReadCoordinate(*Edit2, DefaultAnton.Y);
    const int bertaX = ReadCoordinate(*Edit3, DefaultBerta.X);
    const int bertaY = ReadCoordinate(*Edit4, DefaultBerta.Y);
    StartRun(Simulation, TStartValues(persons, antonX, antonY, bertaX, bertaY));

    view::PaintStart(DrawGrid1->Canvas(), DrawGrid1->Geometry(), Simulation);

    // Nothing can fail any more: only now does the start count as one more run.
    Random.BeginRun();
    Random.Use([this](auto& random) { ScatterPersons(Simulation, random); });
    // The counter keeps showing the last run's step; the field and "Labern" tell of the
    // new run, whose persons are scattered untouched.
    TellScreenReader({.Untouched = static_cast<std::uint32_t>(OrdinaryCount(persons))});
}

void TForm1::Button2Click(forms::TButton&)
{
    TOrdinaryCounts counts;
    Random.Use([this, &counts](auto& random) { Step(Simulation, random, &counts); });
    PaintField();
    Label4->setCaption(QString::fromStdString(IntToStr(Simulation.StepCount)));
    Label4->setAccessibleName(StepText(Simulation.StepCount));
    TellScreenReader(counts);
}

void TForm1::TellScreenReader(const TOrdinaryCounts& counts)
{
    // Qt raises NameChanged or DescriptionChanged for each, even for a text that did
    // not change, so a start that repeats the last one is told too. These are read
    // when the user comes to the control; what is spoken at once, whichever control
    // has the focus, is the notice.
    DrawGrid1->setAccessibleName(FieldName(Simulation.StepCount));
    DrawGrid1->setAccessibleDescription(FieldDescription(counts));
    Button2->setAccessibleDescription(StepText(Simulation.StepCount));
    Notice->Tell(StepReport(Simulation.StepCount, counts));
}

void TForm1::PaintCell(const canvas::TRect& R, char Letter)
{
    view::PaintCell(DrawGrid1->Canvas(), R, Letter);
}

void TForm1::PaintField()
{
    view::PaintField(DrawGrid1->Canvas(), DrawGrid1->Geometry(), Simulation);
}

} // namespace zirpax
