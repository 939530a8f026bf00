// The window as a screen reader meets it, through Qt's accessibility interface: what
// each control is called, what it is, which label belongs to it, and what the counter,
// "Labern" and the field say after each command, with the events that tell of it.
#include "FormFixture.h"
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
    const char* Label; // the label that belongs to it, if one does
};

// clang-format off
const ControlCase Controls[] = {
    {"Edit1",     QAccessible::EditableText, "Anton x",            "Label1"},
    {"Edit2",     QAccessible::EditableText, "Anton y",            nullptr},
    {"Edit3",     QAccessible::EditableText, "Berta x",            "Label2"},
    {"Edit4",     QAccessible::EditableText, "Berta y",            nullptr},
    {"Edit5",     QAccessible::EditableText, "Personen",           "Label7"},
    {"Button1",   QAccessible::Button,       "Startkonfiguration", nullptr},
    {"Button2",   QAccessible::Button,       "Labern",             nullptr},
    {"Label4",    QAccessible::StaticText,   "Schritt 0",          nullptr},
    {"DrawGrid1", QAccessible::Graphic,      "Feld",               nullptr},
};
// clang-format on

class AccessibilityTest : public FormTest
{
protected:
    QWidget* Control(const char* name) const
    {
        return Form->findChild<QWidget*>(QString::fromUtf8(name));
    }
};

TEST_F(AccessibilityTest, EveryControlHasItsNameRoleAndLabel)
{
    for (const ControlCase& c : Controls) {
        SCOPED_TRACE(c.Control);
        QWidget* w = Control(c.Control);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(Accessible(w), nullptr);
        EXPECT_EQ(Accessible(w)->role(), c.Role);
        EXPECT_EQ(Name(w), QString::fromUtf8(c.Name));
        QWidget* label = c.Label ? Control(c.Label) : nullptr;
        EXPECT_EQ(Related(w, QAccessible::Label),
                  label ? std::vector<QObject*>{label} : std::vector<QObject*>{});
        if (label) {
            EXPECT_EQ(Related(label, QAccessible::Labelled), std::vector<QObject*>{w});
        }
    }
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

    EXPECT_EQ(events.Count(Form->DrawGrid1, QAccessible::NameChanged), 1);
    EXPECT_EQ(events.Count(Form->DrawGrid1, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(events.Count(Form->Button2, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(events.Count(Form->Label4, QAccessible::NameChanged), 0);

    // The same start again says the same, and is told again.
    events.Clear();
    Start();
    EXPECT_EQ(events.Count(Form->DrawGrid1, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(events.Count(Form->Button2, QAccessible::DescriptionChanged), 1);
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
}

} // namespace
