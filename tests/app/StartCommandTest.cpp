#include "FormFixture.h"

#include <vector>

#include <QApplication>

using namespace zirpax;
using namespace zirpax::forms;

namespace {

const QString CountMessage = QStringLiteral("Nur zwischen 0 und 5000 !");
const QString CoordinateMessage = QStringLiteral("Nur zwischen 0 und 59 !");

class StartCommandTest : public FormTest
{
protected:
    TEdit* Box(int i) const
    {
        TEdit* const boxes[] = {Form->Edit1, Form->Edit2, Form->Edit3, Form->Edit4, Form->Edit5};
        return boxes[i - 1];
    }

    void ExpectStartPicture(int antonX, int antonY, int bertaX, int bertaY)
    {
        for (int X = 0; X < FieldSize; ++X)
            for (int Y = 0; Y < FieldSize; ++Y) {
                TColor expected = clWhite;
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
    ASSERT_EQ(Simulation.PersonCount, 1800);
    EXPECT_EQ(Simulation.StepCount, 0);
    EXPECT_FALSE(Simulation.BertaReached);
    const TPerson& anton = Simulation.Persons[1800];
    const TPerson& berta = Simulation.Persons[1799];
    EXPECT_EQ((std::array{anton.X, anton.Y, int(anton.State)}), (std::array{0, 0, int('g')}));
    EXPECT_EQ((std::array{berta.X, berta.Y, int(berta.State)}), (std::array{59, 59, int('d')}));
    for (int k = 1; k <= 1798; ++k) {
        const TPerson& p = Simulation.Persons[k];
        ASSERT_TRUE(IsCoordinate(p.X) && IsCoordinate(p.Y)) << k;
        ASSERT_EQ(p.State, StateUntouched) << k;
    }
    EXPECT_EQ(Random.Reseeds, 1);
    ExpectStartPicture(0, 0, 59, 59);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("0."));
}

struct RangeCase
{
    int Box; // 1..5 for Edit1..Edit5
    const char* Text;
    bool Refused;
    int Used; // the value the run takes
};

TEST_F(StartCommandTest, AValueOutOfRangeGetsItsMessageTheFocusAndTheDefault)
{
    const RangeCase cases[] = {
        {5, "0", true, 1800},     {5, "5001", true, 1800}, {5, "-3", true, 1800},
        {5, "5000", false, 5000}, {5, "2", false, 2},      {1, "60", true, 0},
        {2, "-1", true, 0},       {3, "-1", true, 59},     {4, "77", true, 59},
        {1, "59", false, 59},     {3, "0", false, 0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Edit" << c.Box << " '" << c.Text << "'");
        for (int i = 1; i <= 5; ++i)
            Box(i)->SetText(QString::fromUtf8(i == 5 ? "1800" : (i <= 2 ? "0" : "59")));
        Box(c.Box)->SetText(QString::fromUtf8(c.Text));

        TModalCloser closer;
        QString textWhileShown;
        closer.OnSeen = [&](const TSeenBox&) { textWhileShown = Box(c.Box)->Text(); };
        Start();

        const int n = Simulation.PersonCount;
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

// A previous run's state, with marks in every table entry, so a test sees exactly
// which writes a failed start made.
class BadTextTest : public StartCommandTest
{
protected:
    void SetUp() override
    {
        StartCommandTest::SetUp();
        for (int k = 1; k <= MaxPersons; ++k)
            Simulation.Persons[k] = {7, 8, 'z'};
        Simulation.PersonCount = 100;
        Simulation.StepCount = 9;
        Simulation.BertaReached = true;
        const char* texts[] = {"3", "4", "5", "6", "50"};
        for (int i = 1; i <= 5; ++i)
            Box(i)->SetText(QString::fromUtf8(texts[i - 1]));
    }
};

TEST_F(BadTextTest, EndsTheCommandAtThatReadWithTheErrorBoxAndEarlierWritesKept)
{
    // Boxes are read in the order Edit5, Edit1, Edit2, Edit3, Edit4; the writes before
    // each read stay.
    struct Case
    {
        int Box;
        int Count, Steps;
        bool Reached;
        TPerson Anton, Berta; // entries 50 and 49
    };
    const TPerson mark{7, 8, 'z'};
    const Case cases[] = {
        {5, 100, 9, true, mark, mark},
        {1, 50, 0, false, mark, mark},
        {2, 50, 0, false, {3, 8, 'z'}, mark},
        {3, 50, 0, false, {3, 4, 'g'}, mark},
        {4, 50, 0, false, {3, 4, 'g'}, {5, 8, 'z'}},
    };
    const QImage before = Form->DrawGrid1->Image().copy();
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(testing::Message() << "Edit" << c.Box);
        Box(c.Box)->SetText(QStringLiteral("abc"));
        TModalCloser closer;
        Start();
        ASSERT_EQ(closer.Seen.size(), 1u);
        EXPECT_EQ(closer.Seen[0].Text, QStringLiteral("'abc' is not a valid integer value."));
        EXPECT_EQ(closer.Seen[0].Icon, QMessageBox::Critical);
        EXPECT_EQ(closer.Seen[0].Title, ApplicationTitle());
        EXPECT_EQ(Simulation.PersonCount, c.Count);
        EXPECT_EQ(Simulation.StepCount, c.Steps);
        EXPECT_EQ(Simulation.BertaReached, c.Reached);
        const TPerson& anton = Simulation.Persons[50];
        const TPerson& berta = Simulation.Persons[49];
        EXPECT_EQ((std::array{anton.X, anton.Y, int(anton.State)}),
                  (std::array{c.Anton.X, c.Anton.Y, int(c.Anton.State)}));
        EXPECT_EQ((std::array{berta.X, berta.Y, int(berta.State)}),
                  (std::array{c.Berta.X, c.Berta.Y, int(c.Berta.State)}));
        // No scatter, no painting, no message of the table, no focus change beyond the
        // click's own.
        EXPECT_EQ(Random.Reseeds, 0);
        EXPECT_EQ(Simulation.Persons[1].State, 'z');
        EXPECT_EQ(Form->DrawGrid1->Image(), before);
        EXPECT_EQ(Box(c.Box)->Text(), QStringLiteral("abc"));
        EXPECT_EQ(Form->focusWidget(), Form->Button1);
        TearDown();
    }
}

TEST_F(BadTextTest, AnEmptyBoxIsNotAWholeNumber)
{
    Type(Form->Edit3, QString());
    TModalCloser closer;
    Start();
    ASSERT_EQ(closer.Seen.size(), 1u);
    EXPECT_EQ(closer.Seen[0].Text, QStringLiteral("'' is not a valid integer value."));
    EXPECT_EQ(Simulation.Persons[50].State, StateCarrier);
    EXPECT_EQ(Simulation.Persons[49].X, 7);
}

TEST_F(StartCommandTest, TheCountTakesLeadingSpacesAndHexadecimalButNoTrailingSpace)
{
    struct Case
    {
        const char* Text;
        int Count; // 0: not a whole number
    };
    const Case cases[] = {{" 100", 100}, {"$10", 16}, {"0x20", 32}, {"+7", 7}, {"100 ", 0}};
    for (const Case& c : cases) {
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
    QTest::keyClicks(Form->Edit5, QStringLiteral("300"));
    QTest::keyClick(Form->Edit5, Qt::Key_Return);
    QTest::keyClick(Form->Button1, Qt::Key_Return);
    EXPECT_EQ(Simulation.PersonCount, 300);
    EXPECT_EQ(Simulation.Persons[300].X, 5);
    EXPECT_EQ(Simulation.Persons[300].Y, 6);
    EXPECT_EQ(Shown(5, 6), clRed);
}

} // namespace
