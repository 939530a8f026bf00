// The window as a screen reader meets it, through Qt's accessibility interface: what
// each control is called and what it is, and what the counter, "Labern", the field and
// the notice say after each command, with the events that tell of it.
#include "FormFixture.h"
#include "forms/Notice.h"
#include "tests/forms/AccessibleEvents.h"

#include <array>
#include <vector>

#include <QAccessible>

using namespace zirpax;
using namespace zirpax::forms;

namespace {

QAccessibleInterface* Accessible(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w);
}

QString Name(QWidget* w)
{
    return Accessible(w)->text(QAccessible::Name);
}

QString Description(QWidget* w)
{
    return Accessible(w)->text(QAccessible::Description);
}

// The widgets whose accessible objects stand in the given relation to w's.
std::vector<QObject*> Related(QWidget* w, QAccessible::Relation relation)
{
    std::vector<QObject*> objects;
    for (const auto& [other, how] : Accessible(w)->relations(relation))
        objects.push_back(other->object());
    return objects;
}

// Carriers, deniers, passive, untouched: the order the description counts them in.
std::size_t Kind(char state)
{
    return state == StateCarrier ? 0 : state == StateDenier ? 1 : state == StatePassive ? 2 : 3;
}

// The counts of the ordinary persons, by state, worked out from the persons, and the
// words the field's description gives them.
QString ExpectedCounts(const TSimulation& s)
{
    std::array<int, 4> counts{};
    for (int k = 1; k <= OrdinaryCount(s.PersonCount); ++k)
        ++counts[Kind(s.Persons[k].State)];
    return QStringLiteral("%1 mit Gerücht, %2 mit Dementi, %3 passiv, %4 unberührt")
        .arg(counts[0])
        .arg(counts[1])
        .arg(counts[2])
        .arg(counts[3]);
}

struct ControlCase
{
    const char* Control; // its name in the form description
    QAccessible::Role Role;
    const char* Name;
};

// clang-format off
const ControlCase Controls[] = {
    {"Edit1",     QAccessible::EditableText, "Anton x"},
    {"Edit2",     QAccessible::EditableText, "Anton y"},
    {"Edit3",     QAccessible::EditableText, "Berta x"},
    {"Edit4",     QAccessible::EditableText, "Berta y"},
    {"Edit5",     QAccessible::EditableText, "Personen"},
    {"Button1",   QAccessible::Button,       "Startkonfiguration"},
    {"Button2",   QAccessible::Button,       "Labern"},
    {"Label4",    QAccessible::StaticText,   "Schritt 0"},
    {"DrawGrid1", QAccessible::Graphic,      "Feld"},
};
// clang-format on

class AccessibilityTest : public FormTest
{
protected:
    QWidget* Control(const char* name) const
    {
        return Form->findChild<QWidget*>(QString::fromUtf8(name));
    }

    forms::TNotice* Notice() const { return Form->findChild<forms::TNotice*>(); }
};

// A box that a label labels is spoken by the label's text (Orca says "Anton" for
// Anton's x): so no label labels a box, and each is heard by its own full name.
TEST_F(AccessibilityTest, EveryControlHasItsNameAndRoleAndNoLabelHidesIt)
{
    for (const ControlCase& c : Controls) {
        SCOPED_TRACE(c.Control);
        QWidget* w = Control(c.Control);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(Accessible(w), nullptr);
        EXPECT_EQ(Accessible(w)->role(), c.Role);
        EXPECT_EQ(Name(w), QString::fromUtf8(c.Name));
        EXPECT_TRUE(Related(w, QAccessible::Label).empty());
    }
    for (QWidget* label : std::initializer_list<QWidget*>{Form->Label1, Form->Label2, Form->Label7})
        EXPECT_TRUE(Related(label, QAccessible::Labelled).empty()) << Name(label).toStdString();
    // A box's value is its text, so a screen reader reads the name and then the number.
    EXPECT_EQ(Accessible(Form->Edit5)->text(QAccessible::Value), QStringLiteral("1800"));
    EXPECT_EQ(Description(Form->Button2), QStringLiteral("Schritt 0"));
    EXPECT_EQ(Description(Form->DrawGrid1), QStringLiteral("Noch keine Startkonfiguration"));
}

// The column heads "x-", "y-" and "Koord." stand over two boxes each: they label none.
TEST_F(AccessibilityTest, TheColumnHeadsLabelNoBox)
{
    for (QWidget* head : std::initializer_list<QWidget*>{Form->Label3, Form->Label5, Form->Label6})
        EXPECT_TRUE(Related(head, QAccessible::Labelled).empty()) << Name(head).toStdString();
}

TEST_F(AccessibilityTest, AStartTellsOfTheNewRunOnTheFieldAndOnLabern)
{
    Start();
    for (int i = 0; i < 5; ++i)
        Step();
    TAccessibleEvents events;
    Type(Form->Edit5, QStringLiteral("300"));
    Start();

    EXPECT_EQ(Name(Form->DrawGrid1), QStringLiteral("Feld, Schritt 0"));
    EXPECT_EQ(Description(Form->DrawGrid1),
              QStringLiteral("0 mit Gerücht, 0 mit Dementi, 0 passiv, 298 unberührt"));
    EXPECT_EQ(Description(Form->DrawGrid1), ExpectedCounts(Simulation));
    EXPECT_EQ(Description(Form->Button2), QStringLiteral("Schritt 0"));
    // The counter still shows the last run's step, and says so.
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("5"));
    EXPECT_EQ(Name(Form->Label4), QStringLiteral("Schritt 5"));

    EXPECT_EQ(Name(Notice()),
              QStringLiteral("Schritt 0, 0 mit Gerücht, 0 mit Dementi, 0 passiv, 298 unberührt"));

    EXPECT_EQ(events.Count(Form->DrawGrid1, QAccessible::NameChanged), 1);
    EXPECT_EQ(events.Count(Form->DrawGrid1, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(events.Count(Form->Button2, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(events.Count(Form->Label4, QAccessible::NameChanged), 0);
    EXPECT_EQ(events.Count(Notice(), QAccessible::ObjectShow), 1);

    // The same start again says the same, and is told again.
    events.Clear();
    Start();
    EXPECT_EQ(events.Count(Form->DrawGrid1, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(events.Count(Form->Button2, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(events.Count(Notice(), QAccessible::ObjectShow), 1);
}

// Anton next to Berta, so within a few dozen steps every state has its persons and
// every count of the description has been put to the test.
TEST_F(AccessibilityTest, EachStepTellsTheStepAndTheCountsOfThePersons)
{
    Type(Form->Edit1, QStringLiteral("30"));
    Type(Form->Edit2, QStringLiteral("30"));
    Type(Form->Edit3, QStringLiteral("30"));
    Type(Form->Edit4, QStringLiteral("31"));
    Start();
    std::array<bool, 4> seen{}; // a step with carriers, deniers, passive, untouched
    for (int step = 1; step <= 80; ++step) {
        SCOPED_TRACE(step);
        TAccessibleEvents events;
        Step();
        const QString count = QStringLiteral("Schritt %1").arg(step);
        ASSERT_EQ(Name(Form->Label4), count);
        ASSERT_EQ(Description(Form->Button2), count);
        ASSERT_EQ(Name(Form->DrawGrid1), QStringLiteral("Feld, ") + count);
        ASSERT_EQ(Description(Form->DrawGrid1), ExpectedCounts(Simulation));
        ASSERT_EQ(events.Count(Form->Label4, QAccessible::NameChanged), 1);
        ASSERT_EQ(events.Count(Form->Button2, QAccessible::DescriptionChanged), 1);
        ASSERT_EQ(events.Count(Form->DrawGrid1, QAccessible::NameChanged), 1);
        ASSERT_EQ(events.Count(Form->DrawGrid1, QAccessible::DescriptionChanged), 1);
        // What is spoken at once, whatever has the focus.
        ASSERT_EQ(Name(Notice()), count + QStringLiteral(", ") + ExpectedCounts(Simulation));
        ASSERT_EQ(events.Count(Notice(), QAccessible::ObjectShow), 1);
        for (int k = 1; k <= OrdinaryCount(Simulation.PersonCount); ++k)
            seen[Kind(Simulation.Persons[k].State)] = true;
    }
    EXPECT_EQ(seen, (std::array<bool, 4>{true, true, true, true}));
}

// A start refused for a box without a whole number leaves the run, and so everything a
// screen reader is told of it, as it was.
TEST_F(AccessibilityTest, ARefusedStartTellsNothing)
{
    Start();
    Step();
    const QString field = Description(Form->DrawGrid1);
    Type(Form->Edit2, QStringLiteral("abc"));
    TAccessibleEvents events;
    TModalCloser closer;
    Start();
    ASSERT_EQ(closer.Seen.size(), 1u);
    EXPECT_EQ(Name(Form->DrawGrid1), QStringLiteral("Feld, Schritt 1"));
    EXPECT_EQ(Description(Form->DrawGrid1), field);
    EXPECT_EQ(Description(Form->Button2), QStringLiteral("Schritt 1"));
    EXPECT_EQ(events.Count(Form->DrawGrid1, QAccessible::NameChanged), 0);
    EXPECT_EQ(events.Count(Form->DrawGrid1, QAccessible::DescriptionChanged), 0);
    EXPECT_EQ(events.Count(Form->Button2, QAccessible::DescriptionChanged), 0);
    EXPECT_EQ(events.Count(Notice(), QAccessible::ObjectShow), 0);
}

// A value out of range is replaced by its default; the box, which a screen reader
// reads as the focus comes back to it, says so until the user types into it or the
// next start reads it again.
TEST_F(AccessibilityTest, AReplacedValueSaysSoUntilItIsTypedOrReadAgain)
{
    Type(Form->Edit3, QStringLiteral("60"));
    Type(Form->Edit5, QStringLiteral("1"));
    {
        TModalCloser closer;
        Start();
        ASSERT_EQ(closer.Seen.size(), 2u);
    }
    EXPECT_EQ(Description(Form->Edit3), QStringLiteral("durch den Standardwert 59 ersetzt"));
    EXPECT_EQ(Description(Form->Edit5), QStringLiteral("durch den Standardwert 1800 ersetzt"));
    EXPECT_EQ(Description(Form->Edit1), QString());

    QTest::keyClicks(Form->Edit3, QStringLiteral("7"));
    EXPECT_EQ(Description(Form->Edit3), QString());
    EXPECT_EQ(Description(Form->Edit5), QStringLiteral("durch den Standardwert 1800 ersetzt"));

    Start();
    EXPECT_EQ(Description(Form->Edit5), QString());
}

} // namespace
