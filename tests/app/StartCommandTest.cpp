/*
 * Drives the start command through the form's five input boxes and its button, and checks the run,
 * the picture, the caption and the message boxes that result. A test sets the boxes, puts a
 * TModalCloser in place before Start(), because the messages open and are answered during that
 * call, and afterwards reads what the closer recorded. Two outcomes are kept apart throughout: a
 * number out of range is replaced by its default and the run starts, while a text that is no whole
 * number stops the start and leaves the old run untouched. Form, Simulation and Reseeds come from
 * the fixture and carry over from one round of a loop to the next, so the loops reset what the
 * round before has left.
 */
#include "FormFixture.h"

#include <memory>
#include <ostream>
#include <vector>

#include <QApplication>

using namespace zirpax;
using namespace zirpax::canvas;
using namespace zirpax::forms;

namespace {

const QString CountMessage = QStringLiteral("Nur zwischen 0 und 5000 !");
const QString CoordinateMessage = QStringLiteral("Nur zwischen 0 und 59 !");

class StartCommandTest : public FormTest
{
protected:
    // Takes i from 1 to 5, the number in the box's own name, so the table cases can name a box by
    // number. Nothing checks the range; 0 or 6 would read outside the array.
    TEdit* Box(int i) const
    {
        TEdit* const boxes[] = {Form->Edit1, Form->Edit2, Form->Edit3, Form->Edit4, Form->Edit5};
        return boxes[i - 1];
    }

    // Compares each cell of the field. Ordinary persons are untouched after a start and leave
    // their cells white, so only two cells may have a colour. A mismatch ends this helper but not
    // the test that called it.
    void ExpectStartPicture(int antonX, int antonY, int bertaX, int bertaY)
    {
        for (int X = 0; X < FieldSize; ++X)
            for (int Y = 0; Y < FieldSize; ++Y) {
                TColor expected = clWhite;
                // Berta is asked for first, so aqua is expected when both stand in one cell.
                if (X == bertaX && Y == bertaY)
                    expected = clAqua;
                else if (X == antonX && Y == antonY)
                    expected = clRed;
                ASSERT_EQ(Shown(X, Y), expected) << X << "," << Y;
            }
    }
};

TEST_F(StartCommandTest, DefaultInputsStartARunInOppositeCorners)
{
    TModalCloser closer;
    Start();
    EXPECT_TRUE(closer.Seen.empty());
    // Fatal when wrong, because the entries read below are found by this count: Anton is the last
    // entry, Berta the one before him, and ordinary persons fill 1 to 1798.
    ASSERT_EQ(Simulation.PersonCount, 1800);
    EXPECT_EQ(Simulation.StepCount, 0);
    EXPECT_FALSE(Simulation.BertaReached);
    const TPerson& anton = Simulation.Persons[1800];
    const TPerson& berta = Simulation.Persons[1799];
    // Position and state are compared as one array, so a failure prints all three values together.
    // The letters 'g' and 'd' are the carrier and the denier state.
    EXPECT_EQ((std::array{anton.X, anton.Y, int(anton.State)}), (std::array{0, 0, int('g')}));
    EXPECT_EQ((std::array{berta.X, berta.Y, int(berta.State)}), (std::array{59, 59, int('d')}));
    // Ordinary persons are placed at random, so only the range of their coordinates and their
    // state can be checked.
    for (int k = 1; k <= 1798; ++k) {
        const TPerson& p = Simulation.Persons[k];
        ASSERT_TRUE(IsCoordinate(p.X) && IsCoordinate(p.Y)) << k;
        ASSERT_EQ(p.State, StateUntouched) << k;
    }
    EXPECT_EQ(Reseeds, 1);
    ExpectStartPicture(0, 0, 59, 59);
    // A start writes the caption with a dot after the zero; the steps that follow write the bare
    // number, such as "5".
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("0."));
}

struct RangeCase
{
    int Box; // 1..5 for Edit1..Edit5
    const char* Text;
    // True when a message is expected and the default replaces the text.
    bool Refused;
    int Used; // the value the run takes
};

TEST_F(StartCommandTest, AValueOutOfRangeGetsItsMessageTheFocusAndTheDefault)
{
    // clang-format off
    const RangeCase cases[] = {
        {5, "0",    true,  1800},
        {5, "5001", true,  1800},
        {5, "-3",   true,  1800},
        {5, "5000", false, 5000},
        {5, "2",    false, 2},
        {1, "60",   true,  0},
        {2, "-1",   true,  0},
        {3, "-1",   true,  59},
        {4, "77",   true,  59},
        {1, "59",   false, 59},
        {3, "0",    false, 0},
    };
    // clang-format on
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Edit" << c.Box << " '" << c.Text << "'");
        // Puts the defaults back in all boxes, 0, 0, 59, 59 and 1800, so that the case's own text
        // is the only one that can be refused.
        for (int i = 1; i <= 5; ++i)
            Box(i)->SetText(QString::fromUtf8(i == 5 ? "1800" : (i <= 2 ? "0" : "59")));
        Box(c.Box)->SetText(QString::fromUtf8(c.Text));

        TModalCloser closer;
        QString textWhileShown;
        // Read while the message is still open; once Start() has returned the box already holds
        // the default and the order could no longer be seen.
        closer.OnSeen = [&](const TSeenBox&) { textWhileShown = Box(c.Box)->Text(); };
        Start();

        const int n = Simulation.PersonCount;
        // Lined up with Edit1 to Edit5: Anton's X and Y, Berta's X and Y, the count. For {4, "77"}
        // the value looked up is values[3], Berta's Y, which must be 59. For {5, "2"} n is 2, so
        // Anton is entry 2 and Berta entry 1.
        const int values[] = {Simulation.Persons[n].X, Simulation.Persons[n].Y,
                              Simulation.Persons[n - 1].X, Simulation.Persons[n - 1].Y, n};
        EXPECT_EQ(values[c.Box - 1], c.Used);
        if (!c.Refused) {
            EXPECT_TRUE(closer.Seen.empty());
            EXPECT_EQ(Form->focusWidget(), Form->Button1); // where the click put it
            continue;
        }
        ASSERT_EQ(closer.Seen.size(), 1u);
        EXPECT_EQ(closer.Seen[0].Text, c.Box == 5 ? CountMessage : CoordinateMessage);
        EXPECT_EQ(closer.Seen[0].Title, ApplicationTitle());
        EXPECT_EQ(closer.Seen[0].Icon, QMessageBox::NoIcon);
        EXPECT_EQ(textWhileShown, QString::fromUtf8(c.Text)); // the message comes first
        EXPECT_EQ(Box(c.Box)->Text(), QString::number(c.Used));
        EXPECT_EQ(Form->focusWidget(), Box(c.Box));
    }
}

// The count box is answered before the coordinate box, whatever the order of their numbers. Each
// refused box takes the focus in turn, so the last one refused keeps it.
TEST_F(StartCommandTest, SeveralBadValuesGiveTheirMessagesInOrderAndTheFocusEndsOnTheLast)
{
    Type(Form->Edit5, QStringLiteral("9999"));
    Type(Form->Edit4, QStringLiteral("77"));
    TModalCloser closer(Qt::Key_Escape);
    std::vector<QWidget*> focusWhileShown;
    closer.OnSeen = [&](const TSeenBox&) { focusWhileShown.push_back(Form->focusWidget()); };
    Start();
    ASSERT_EQ(closer.Seen.size(), 2u);
    EXPECT_EQ(closer.Seen[0].Text, CountMessage);
    EXPECT_EQ(closer.Seen[1].Text, CoordinateMessage);
    EXPECT_EQ(focusWhileShown[1], Form->Edit5); // the first box got the focus after its box
    EXPECT_EQ(Form->focusWidget(), Form->Edit4);
    EXPECT_EQ(Form->Edit5->Text(), QStringLiteral("1800"));
    EXPECT_EQ(Form->Edit4->Text(), QStringLiteral("59"));
    EXPECT_EQ(Simulation.PersonCount, 1800);
    ExpectStartPicture(0, 0, 59, 59);
}

// After a range message the box has the keyboard back with its default selected whole,
// so typing replaces it: whether the window is active again before the default is
// written or only after, which varies from close to close, so many rounds.
TEST_F(StartCommandTest, AfterARangeMessageTypingReplacesTheDefault)
{
    struct Case
    {
        int Box;
        const char* Text;
        const char* Default;
    };
    // clang-format off
    const Case cases[] = {
        {5, "0",  "1800"},
        {1, "60", "0"},
        {4, "77", "59"},
    };
    // clang-format on
    for (int round = 0; round < 20; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", Edit" << c.Box);
            Type(Box(c.Box), QString::fromUtf8(c.Text));
            TModalCloser closer;
            // Odd rounds make the form active while the message is still open, which forces the
            // case where activation comes before the default is written. Even rounds leave the
            // order to the window system.
            if (round % 2 == 1)
                closer.OnSeen = [&](const TSeenBox&) {
                    Form->activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), 30000));
                };
            Start();
            ASSERT_EQ(closer.Seen.size(), 1u);
            // The application has a focus widget in the form only while the form's window is
            // active, so the check below must wait for that. Form->focusWidget() would not do
            // here, as it names the box even in an inactive window.
            ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), 30000));
            ASSERT_EQ(QApplication::focusWidget(), Box(c.Box));
            EXPECT_EQ(Box(c.Box)->selectedText(), QString::fromUtf8(c.Default));
            // Typing gives exactly "abc" only if the whole default was selected; otherwise its
            // digits would remain beside the letters.
            QTest::keyClicks(Box(c.Box), QStringLiteral("abc"));
            EXPECT_EQ(Box(c.Box)->Text(), QStringLiteral("abc"));
            // Without this the "abc" would stay in the box and make the next case's start fail
            // there.
            Box(c.Box)->SetText(QString::fromUtf8(c.Default));
        }
}

// With n persons Anton is entry n and Berta entry n - 1, so 2 is the smallest count that gives
// both an entry from 1 upwards.
TEST_F(StartCommandTest, ACountOfOneIsAnsweredLikeACountOutOfRange)
{
    Type(Form->Edit5, QStringLiteral("1"));
    TModalCloser closer;
    Start();
    ASSERT_EQ(closer.Seen.size(), 1u);
    EXPECT_EQ(closer.Seen[0].Text, CountMessage);
    EXPECT_EQ(Simulation.PersonCount, 1800);
    EXPECT_EQ(Form->Edit5->Text(), QStringLiteral("1800"));
    EXPECT_EQ(Form->focusWidget(), Form->Edit5);
    EXPECT_EQ(Simulation.Persons[1800].State, StateCarrier);
    EXPECT_EQ(Simulation.Persons[1799].State, StateDenier);
}

// A start that fails at a box changes nothing: a run of 1800 persons has taken five
// steps, then one box holds a text that is not a whole number, with the count box at
// 1800 or at 5000.
struct FailedStartCase
{
    int Box;           // 1..5 for Edit1..Edit5: the box that holds "abc"
    const char* Count; // the text of Edit5 unless it is that box
};

// GoogleTest finds this by the argument's type and uses it to describe the parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const FailedStartCase& c, std::ostream* os)
{
    *os << "Edit" << c.Box << " with the count " << c.Count;
}

// The fixture already descends from GoogleTest's Test class, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class FailedStartTest : public StartCommandTest,
                        public ::testing::WithParamInterface<FailedStartCase>
{
protected:
    void SetUp() override
    {
        // The base comes first because it makes the form that Start() and Step() work on.
        StartCommandTest::SetUp();
        Start();
        for (int i = 0; i < 5; ++i)
            Step();
        ASSERT_EQ(Form->Label4->caption(), QStringLiteral("5"));
    }
};

TEST_P(FailedStartTest, ShowsTheErrorBoxAndLeavesTheRunAsItWas)
{
    const FailedStartCase c = GetParam();
    const auto before = std::make_unique<TSimulation>(Simulation);
    const QImage picture = Form->DrawGrid1->Image().copy();
    const int reseeds = Reseeds;
    // The count is written before the bad text, since for Edit5 both go into the same box and
    // "abc" must be what remains. A count of 5000 is valid and differs from the running 1800, so a
    // start that stored it before reading the bad box would be noticed.
    Form->Edit5->SetText(QString::fromUtf8(c.Count));
    Box(c.Box)->SetText(QStringLiteral("abc"));

    TModalCloser closer;
    Start();
    ASSERT_EQ(closer.Seen.size(), 1u);
    EXPECT_EQ(closer.Seen[0].Text, QStringLiteral("'abc' is not a valid integer value."));
    EXPECT_EQ(closer.Seen[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(closer.Seen[0].Title, ApplicationTitle());

    ExpectSameState(Simulation, *before);
    EXPECT_EQ(Reseeds, reseeds) << "nothing scattered";
    EXPECT_EQ(Form->DrawGrid1->Image(), picture);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("5"));
    EXPECT_EQ(Box(c.Box)->Text(), QStringLiteral("abc"));
    EXPECT_EQ(Form->focusWidget(), Form->Button1); // where the click put it

    // The next step goes on with the old run.
    Step();
    // Still 1800 even where Edit5 now says 5000, and the step count goes from 5 to 6 as if no
    // start had been tried.
    EXPECT_EQ(Simulation.PersonCount, 1800);
    EXPECT_EQ(Simulation.StepCount, 6);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("6"));
    ExpectPictureShowsField(*Form, Simulation);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EachBox, FailedStartTest, ::testing::Values(
    FailedStartCase{1, "1800"}, FailedStartCase{1, "5000"},
    FailedStartCase{2, "1800"}, FailedStartCase{2, "5000"},
    FailedStartCase{3, "1800"}, FailedStartCase{3, "5000"},
    FailedStartCase{4, "1800"}, FailedStartCase{4, "5000"},
    FailedStartCase{5, "abc"}),
    [](const ::testing::TestParamInfo<FailedStartCase>& p) {
        // Gives names such as Edit1WithCount5000. GoogleTest needs them unique and without spaces,
        // so the text of PrintTo could not serve.
        return "Edit" + std::to_string(p.param.Box) + "WithCount" + p.param.Count;
    });
// clang-format on

// Boxes read before the bad one still get their message, default and focus.
TEST_F(StartCommandTest, ABoxOutOfRangeBeforeTheBadTextIsStillAnsweredButNothingStarts)
{
    Type(Form->Edit5, QStringLiteral("9999"));
    Type(Form->Edit3, QStringLiteral("1x"));
    TModalCloser closer;
    Start();
    ASSERT_EQ(closer.Seen.size(), 2u);
    EXPECT_EQ(closer.Seen[0].Text, CountMessage);
    EXPECT_EQ(closer.Seen[1].Text, QStringLiteral("'1x' is not a valid integer value."));
    EXPECT_EQ(Form->Edit5->Text(), QStringLiteral("1800"));
    // The focus stays where the range message put it; the box with the unreadable text does not
    // take it.
    EXPECT_EQ(Form->focusWidget(), Form->Edit5);
    EXPECT_EQ(Simulation.PersonCount, 0);
    EXPECT_EQ(Reseeds, 0);
}

TEST_F(StartCommandTest, AnEmptyBoxIsNotAWholeNumber)
{
    Type(Form->Edit3, QString());
    TModalCloser closer;
    Start();
    ASSERT_EQ(closer.Seen.size(), 1u);
    EXPECT_EQ(closer.Seen[0].Text, QStringLiteral("'' is not a valid integer value."));
    EXPECT_EQ(Simulation.PersonCount, 0);
}

// What a user types is shown as typed, never as markup, and the error box fits the
// screen even for a text of ten thousand digits, saying what is wrong with it.
TEST_F(StartCommandTest, TypedTextIsShownAsPlainTextInABoxOnTheScreen)
{
    const QString texts[] = {QStringLiteral("<b>x</b>"),
                             QStringLiteral("<img width=3000 height=3000 src=x>"),
                             QString(5000, u'7'), QString(10000, u'7')};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        Form->Edit1->SetText(text);
        TModalCloser closer;
        Start();
        ASSERT_EQ(closer.Seen.size(), 1u);
        const TSeenBox& box = closer.Seen[0];
        EXPECT_EQ(box.Format, Qt::PlainText);
        EXPECT_TRUE(box.Screen.contains(box.Frame));
        // Only the beginning and the end are compared, which leaves room for a long text to be
        // shortened in the middle. Texts under 100 characters must appear whole.
        EXPECT_TRUE(box.Text.startsWith(QStringLiteral("'") + text.left(20)));
        // However long the text, the box still says what is wrong with it.
        EXPECT_TRUE(
            box.Text.endsWith(text.right(1) + QStringLiteral("' is not a valid integer value.")))
            << box.Text.right(80).toStdString();
        if (text.size() < 100) {
            EXPECT_EQ(box.Text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
        }
        EXPECT_EQ(Simulation.PersonCount, 0);
    }
}

// Before any start a failed one leaves no run, so "Labern" is still a step without one.
TEST_F(StartCommandTest, AFailedFirstStartLeavesTheNextStepWithoutARun)
{
    Type(Form->Edit4, QStringLiteral("abc"));
    TModalCloser closer;
    Start();
    ASSERT_EQ(closer.Seen.size(), 1u);
    // A step without a run still counts, so the caption becomes 1, but there are no persons and
    // the field stays white.
    Step();
    EXPECT_EQ(Simulation.PersonCount, 0);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("1"));
    for (int X = 0; X < FieldSize; ++X)
        for (int Y = 0; Y < FieldSize; ++Y)
            ASSERT_EQ(Shown(X, Y), clWhite) << X << "," << Y;
}

TEST_F(StartCommandTest, TheCountTakesLeadingSpacesAndHexadecimalButNoTrailingSpace)
{
    struct Case
    {
        const char* Text;
        int Count; // 0: not a whole number
    };
    // Both "$" and "0x" introduce hexadecimal digits: "$10" is 16 and "0x20" is 32.
    const Case cases[] = {{" 100", 100}, {"$10", 16}, {"0x20", 32}, {"+7", 7}, {"100 ", 0}};
    for (const Case& c : cases) {
        // A failed start leaves the old count in place, so without this reset "100 " would find
        // the 7 of the case before it instead of 0.
        Simulation.PersonCount = 0;
        Form->Edit5->SetText(QString::fromUtf8(c.Text));
        TModalCloser closer;
        Start();
        EXPECT_EQ(Simulation.PersonCount, c.Count) << c.Text;
        if (c.Count == 0) {
            ASSERT_EQ(closer.Seen.size(), 1u);
            EXPECT_EQ(closer.Seen[0].Text,
                      QStringLiteral("'%1' is not a valid integer value.").arg(c.Text));
        } else {
            EXPECT_TRUE(closer.Seen.empty()) << c.Text;
        }
    }
}

TEST_F(StartCommandTest, AntonAndBertaShowWhereTheyWereEntered)
{
    struct Case
    {
        const char *AX, *AY, *BX, *BY;
        int ax, ay, bx, by;
    };
    // The first two cases have unequal X and Y for Anton, so swapped coordinates would show. Each
    // start must also clear the marks of the one before, as the other cells are expected white.
    const Case cases[] = {
        {"0", "59", "59", "59", 0, 59, 59, 59},
        {"59", "0", "0", "0", 59, 0, 0, 0},
        {"12", "34", "12", "34", 12, 34, 12, 34}, // one cell: Berta's aqua wins
    };
    for (const Case& c : cases) {
        Form->Edit1->SetText(QString::fromUtf8(c.AX));
        Form->Edit2->SetText(QString::fromUtf8(c.AY));
        Form->Edit3->SetText(QString::fromUtf8(c.BX));
        Form->Edit4->SetText(QString::fromUtf8(c.BY));
        Start();
        ExpectStartPicture(c.ax, c.ay, c.bx, c.by);
    }
}

TEST_F(StartCommandTest, ASecondStartWithFewerPersonsLeavesTheEntriesAboveItAlone)
{
    Start();
    std::vector<TPerson> old;
    for (int k = 101; k <= 1800; ++k)
        old.push_back(Simulation.Persons[k]);
    Type(Form->Edit5, QStringLiteral("100"));
    Start();
    EXPECT_EQ(Simulation.PersonCount, 100);
    EXPECT_EQ(Simulation.Persons[100].State, StateCarrier);
    EXPECT_EQ(Simulation.Persons[99].State, StateDenier);
    for (int k = 101; k <= 1800; ++k) {
        const TPerson& p = Simulation.Persons[k];
        // old[0] holds entry 101, hence the offset.
        const TPerson& q = old[static_cast<std::size_t>(k - 101)];
        ASSERT_EQ((std::array{p.X, p.Y, int(p.State)}), (std::array{q.X, q.Y, int(q.State)})) << k;
    }
}

TEST_F(StartCommandTest, RunsFromTheKeyboardThroughTheEnterChain)
{
    QTest::keyClicks(Form->Edit1, QStringLiteral("5"));
    QTest::keyClick(Form->Edit1, Qt::Key_Return);
    QTest::keyClicks(Form->Edit2, QStringLiteral("6"));
    for (TEdit* box : {Form->Edit2, Form->Edit3, Form->Edit4})
        QTest::keyClick(box, Qt::Key_Return);
    // The count is right only if typing replaces the 1800 in the box. Added to it, the digits
    // would make a number far above 5000, which would be refused and give 1800 persons instead of
    // 300.
    QTest::keyClicks(Form->Edit5, QStringLiteral("300"));
    QTest::keyClick(Form->Edit5, Qt::Key_Return);
    // Return on the button itself starts the run; Edit3 and Edit4 were passed with Return alone
    // and keep their defaults.
    QTest::keyClick(Form->Button1, Qt::Key_Return);
    EXPECT_EQ(Simulation.PersonCount, 300);
    EXPECT_EQ(Simulation.Persons[300].X, 5);
    EXPECT_EQ(Simulation.Persons[300].Y, 6);
    EXPECT_EQ(Shown(5, 6), clRed);
}

} // namespace
