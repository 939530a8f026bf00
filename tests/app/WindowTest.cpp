/*
 * Checks a form's design and its keyboard handling: place and text of its controls, bounds, fonts,
 * the opening grid and the way the focus moves. The WindowTest cases take a form that is already
 * open, send it Qt key and mouse events, and then read the focus widget, the texts and the
 * simulation's counters. Those counters tell a button that merely got the focus from one that was
 * pressed. WindowDesign builds its own form and never shows it, so it sees the bounds before the
 * platform has a say.
 */
#include "FormFixture.h"
#include "forms/Application.h"
#include "view/FieldView.h"

#include <functional>

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QWindow>

using namespace zirpax;
using namespace zirpax::canvas;
using namespace zirpax::forms;

namespace {

// One expected control. It is fetched through a function because the table is filled at static
// initialisation, before a form exists to take a pointer from.
struct ControlCase
{
    const char* Name;
    std::function<QWidget*(TForm1&)> Control;
    // Position in the form's client area and size; for a label only the top left corner is
    // compared.
    QRect Geometry;
    const char* Text; // nullptr for the grid
};

// QWidget has no text accessor, so the class decides which one to call. qobject_cast gives null
// for another class, and a widget that is none of the three yields a null string, which compares
// equal to "".
QString TextOf(QWidget* w)
{
    if (auto* label = qobject_cast<TLabel*>(w))
        return label->caption();
    if (auto* edit = qobject_cast<TEdit*>(w))
        return edit->Text();
    if (auto* button = qobject_cast<TButton*>(w))
        return button->text();
    return {};
}

const ControlCase Controls[] = {
    {"Label3", [](TForm1& f) { return f.Label3; }, {72, 24, 12, 16}, "x-"},
    {"Label5", [](TForm1& f) { return f.Label5; }, {120, 24, 12, 16}, "y-"},
    {"Label6", [](TForm1& f) { return f.Label6; }, {152, 24, 42, 16}, "Koord."},
    {"Label1", [](TForm1& f) { return f.Label1; }, {16, 56, 36, 16}, "Anton"},
    {"Edit1", [](TForm1& f) { return f.Edit1; }, {64, 48, 33, 24}, "0"},
    {"Edit2", [](TForm1& f) { return f.Edit2; }, {112, 48, 33, 24}, "0"},
    {"Label2", [](TForm1& f) { return f.Label2; }, {16, 88, 35, 16}, "Berta"},
    {"Edit3", [](TForm1& f) { return f.Edit3; }, {64, 88, 33, 24}, "59"},
    {"Edit4", [](TForm1& f) { return f.Edit4; }, {112, 88, 33, 24}, "59"},
    {"Label7", [](TForm1& f) { return f.Label7; }, {16, 136, 70, 16}, "Personen :"},
    {"Edit5", [](TForm1& f) { return f.Edit5; }, {112, 136, 57, 24}, "1800"},
    {"Button1", [](TForm1& f) { return f.Button1; }, {72, 200, 113, 33}, "Startkonfiguration"},
    {"Button2", [](TForm1& f) { return f.Button2; }, {72, 248, 113, 33}, "Labern"},
    {"Label4", [](TForm1& f) { return f.Label4; }, {32, 256, 12, 16}, "0."},
    {"DrawGrid1", [](TForm1& f) { return f.DrawGrid1; }, {224, 16, 361, 361}, nullptr},
};

using WindowTest = FormTest;

TEST_F(WindowTest, EveryControlSitsAtItsPlaceWithItsText)
{
    for (const ControlCase& c : Controls) {
        QWidget* w = c.Control(*Form);
        // An assertion, not an expectation: the lines below dereference the pointer.
        ASSERT_NE(w, nullptr) << c.Name;
        EXPECT_EQ(w->objectName(), QString::fromUtf8(c.Name));
        // pos() is relative to the parent, so the table's coordinates hold only while the control
        // sits directly on the form.
        EXPECT_EQ(w->parentWidget(), Form.get()) << c.Name;
        EXPECT_EQ(w->pos(), c.Geometry.topLeft()) << c.Name;
        if (auto* label = qobject_cast<TLabel*>(w)) {
            // Labels size themselves to their text in whatever font the system has.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->caption()))
                << c.Name;
        } else {
            EXPECT_EQ(w->size(), c.Geometry.size()) << c.Name;
        }
        if (c.Text) {
            EXPECT_EQ(TextOf(w), QString::fromUtf8(c.Text)) << c.Name;
        }
        EXPECT_TRUE(w->isVisible()) << c.Name;
    }
}

TEST_F(WindowTest, OpensMaximisedWithItsCaption)
{
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Das Zirpax"));
    EXPECT_TRUE(Form->isMaximized());
    EXPECT_NE(Form->windowTitle(), ApplicationTitle());
}

TEST(WindowDesign, HasItsNormalGeometryBeforeItIsMaximised)
{
    // Declared before the form, so that both are destroyed after it.
    TSimulation simulation;
    TWindowRandom random;
    TForm1 form(simulation, random);
    EXPECT_EQ(form.pos(), QPoint(208, 96));
    EXPECT_EQ(form.size(), QSize(655, 562));
    // The form already carries the wish to be maximised while its bounds are still the normal
    // ones.
    EXPECT_EQ(form.WindowState, TWindowState::wsMaximized);
    EXPECT_TRUE(form.isWindow());
}

// Restored from maximised, the window has the designed bounds with its frame: corner
// 208, 96 and outer size 655 x 562, the controls at their client positions. The
// offscreen platform reports a frame of its own around the window, as a desktop does.
TEST_F(WindowTest, RestoredItsFrameHasTheDesignedBounds)
{
    // The change of state reaches the window through events, so the test polls for the bounds, for
    // up to 30 seconds, instead of reading them at once.
    Form->showNormal();
    const QRect designed(208, 96, 655, 562);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->frameGeometry() == designed; }, 30000))
        << "frame " << Form->frameGeometry().x() << "," << Form->frameGeometry().y() << " "
        << Form->frameGeometry().width() << "x" << Form->frameGeometry().height();
    // The frame's thickness on each side. QRect::right() is left + width - 1, here 208 + 655 - 1 =
    // 862; both rectangles count that way, so the difference is exact: a client area ending at 860
    // gives a right margin of 2.
    const QMargins frame(
        Form->geometry().left() - designed.left(), Form->geometry().top() - designed.top(),
        designed.right() - Form->geometry().right(), designed.bottom() - Form->geometry().bottom());
    // With no frame, outer and client size would be equal and the next check could not tell one
    // from the other.
    EXPECT_GT(frame.left() + frame.top() + frame.right() + frame.bottom(), 0)
        << "the platform reports no frame";
    EXPECT_EQ(Form->size(), designed.size().shrunkBy(frame));
    EXPECT_EQ(Form->Button1->pos(), QPoint(72, 200));
    EXPECT_EQ(Form->DrawGrid1->geometry(), QRect(224, 16, 361, 361));

    // Maximised again and restored, it comes back the same; a size the user gives it
    // afterwards is kept.
    Form->showMaximized();
    // Wait until the window really is maximised; otherwise the restore below could be tested
    // against a state that was never left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->isMaximized(); }, 30000));
    Form->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->frameGeometry() == designed; }, 30000));
    Form->resize(700, 600);
    // Once the platform reports it, and still so after every event that followed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Form->windowHandle()->geometry().size() == QSize(700, 600); }, 30000));
    // Deliver what is still queued, so that a late return to the designed bounds would show in the
    // size below.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->size(), QSize(700, 600));
}

// The first family the system has, else the system's own font.
QString ExpectedFamily(std::initializer_list<const char*> wanted)
{
    for (const char* name : wanted)
        if (QFontDatabase::hasFamily(QString::fromUtf8(name)))
            return QString::fromUtf8(name);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

TEST_F(WindowTest, UsesItsFontsAndButtonFaceBackground)
{
    EXPECT_EQ(Form->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(Form->font().pixelSize(), 13);
    EXPECT_EQ(Form->font().family(), ExpectedFamily({"System"}));
    EXPECT_EQ(Form->Edit1->font(), Form->font());
    EXPECT_EQ(Form->Label7->font(), Form->font());
    EXPECT_EQ(Form->Button2->font(), Form->font());
    EXPECT_EQ(Form->Button1->font().pixelSize(), 13);
    EXPECT_EQ(Form->Button1->font().family(),
              ExpectedFamily({"Arial", "Liberation Sans", "Arimo", "Nimbus Sans"}));
}

TEST_F(WindowTest, StartsWithTheFocusInEdit1AndItsTextSelected)
{
    EXPECT_EQ(QApplication::focusWidget(), Form->Edit1);
    EXPECT_EQ(Form->Edit1->selectedText(), QStringLiteral("0"));
    EXPECT_EQ(Simulation.PersonCount, 0);
}

TEST_F(WindowTest, StartsWithThePlainGrid)
{
    // On opening, cell 0, 0 has the highlight colour and the others the window colour.
    const auto plain = [](int col, int row) {
        return col == 0 && row == 0 ? clHighlight : clWindow;
    };
    EXPECT_TRUE(SamePicture(Form->DrawGrid1->Image(), GridPicture(*Form->DrawGrid1, plain)));
}

// 60 x 60 cells of 5 x 5 pixels with one-pixel lines, as the form description sets
// them: the last column and row show only their first 3 pixels.
TEST_F(WindowTest, TheGridHasTheDesignedShape)
{
    const TDrawGrid& grid = *Form->DrawGrid1;
    EXPECT_EQ(grid.ColCount(), FieldSize);
    EXPECT_EQ(grid.RowCount(), FieldSize);
    EXPECT_EQ(grid.DefaultColWidth(), 5);
    EXPECT_EQ(grid.DefaultRowHeight(), 5);
    EXPECT_EQ(grid.GridLineWidth(), 1);
    // A cell and its line take 5 + 1 pixels, so column 59 starts at 59 * 6 = 354. A whole cell
    // would end at 359, but the rectangle is cut at 357.
    EXPECT_EQ(grid.CellRect(59, 59), (TRect{354, 354, 357, 357}));
    // Pictures of the field made without the window take their grid from the field
    // view; it must be this one.
    EXPECT_TRUE(grid.Geometry() == view::FieldGrid);
}

TEST_F(WindowTest, EnterWalksTheBoxesToButton1AndThenPressesIt)
{
    TEdit* const boxes[] = {Form->Edit1, Form->Edit2, Form->Edit3, Form->Edit4, Form->Edit5};
    // Stops one box early because boxes[i + 1] is read; Enter in the last box leads to a button
    // and is checked after the loop.
    for (std::size_t i = 0; i + 1 < std::size(boxes); ++i) {
        QTest::keyClick(boxes[i], Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), boxes[i + 1]) << i;
        EXPECT_EQ(boxes[i + 1]->selectedText(), boxes[i + 1]->Text()) << i;
    }
    QTest::keyClick(Form->Edit5, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Form->Button1);
    EXPECT_EQ(Simulation.PersonCount, 0); // focused, not pressed

    QTest::keyClick(Form->Button1, Qt::Key_Return);
    // The boxes still hold their opening texts, so the count is the 1800 of Edit5.
    EXPECT_EQ(Simulation.PersonCount, 1800);
    EXPECT_EQ(Shown(0, 0), clRed);
}

// Walking the boxes with Enter, the user sees that "Startkonfiguration" has the focus
// and that the next Enter presses it: the button shows its focus frame as after Tab.
TEST_F(WindowTest, TheEnterChainShowsTheFocusFrameOnButton1)
{
    // Taken while Edit1 has the focus, as the picture to differ from.
    const QImage unfocused = Form->Button1->grab().toImage();
    for (TEdit* box : {Form->Edit1, Form->Edit2, Form->Edit3, Form->Edit4, Form->Edit5})
        QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), Form->Button1);
    const QImage byEnter = Form->Button1->grab().toImage();
    EXPECT_NE(byEnter, unfocused);

    // Go one button further and come back with Shift+Tab, so that Button1 gets its focus from the
    // keyboard in the ordinary way.
    Form->Button2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Form->Button2, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), Form->Button1);
    EXPECT_EQ(Form->Button1->grab().toImage(), byEnter) << "as Tab shows it";
}

// "Labern" clicked and then held down with Enter shows its focus all the while.
TEST_F(WindowTest, LabernShowsItsFocusWhileEnterIsHeld)
{
    Start();
    const QImage unfocused = Form->Button2->grab().toImage();
    QTest::mouseClick(Form->Button2, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Form->Button2);
    for (int i = 0; i < 3; ++i) {
        // The last argument marks an auto-repeat: the first press is a fresh one, the next two are
        // repeats, and no release comes between them, as with a key held down.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                        i > 0);
        QApplication::sendEvent(Form->Button2, &press);
        EXPECT_NE(Form->Button2->grab().toImage(), unfocused) << "repeat " << i;
    }
    // One step from the click and three from the key presses.
    EXPECT_EQ(Simulation.StepCount, 4);
}

TEST_F(WindowTest, KeysOtherThanEnterLeaveTheFocusInTheBox)
{
    QTest::keyClicks(Form->Edit1, QStringLiteral("12"));
    QTest::keyClick(Form->Edit1, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), Form->Edit1);
    // The box opens with its "0" selected, so the first typed digit replaces it: "12", not "012".
    // Escape then changes nothing.
    EXPECT_EQ(Form->Edit1->Text(), QStringLiteral("12"));
}

TEST_F(WindowTest, TabAndShiftTabWalkTheTabOrderAndWrapAround)
{
    QWidget* const order[] = {Form->Edit1, Form->Edit2,   Form->Edit3,   Form->Edit4,
                              Form->Edit5, Form->Button1, Form->Button2, Form->DrawGrid1};
    const std::size_t n = std::size(order);
    for (std::size_t i = 0; i < n; ++i) {
        // The key goes to whichever widget has the focus, so the walk relies on starting in Edit1.
        // From the grid, i = 7, the index (7 + 1) % 8 leads back to Edit1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), order[(i + 1) % n]) << "Tab from " << i;
        if (auto* box = qobject_cast<TEdit*>(order[(i + 1) % n])) {
            EXPECT_EQ(box->selectedText(), box->Text());
        }
    }
    // The first walk ended in Edit1, so i = 8 expects order[7], the grid, and i = 1 expects Edit1
    // again. Counting down to 1 keeps the unsigned index from wrapping below zero.
    for (std::size_t i = n; i > 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), order[(i - 1) % n]) << "Shift+Tab " << i;
    }
    // Both walks passed over Button1 without pressing it.
    EXPECT_EQ(Simulation.PersonCount, 0);
}

TEST_F(WindowTest, ArrowKeysOnAButtonMoveTheFocus)
{
    struct Case
    {
        TButton* From;
        Qt::Key Key;
        QWidget* To;
    };
    // Down and Right go to the next control of the tab order, Up and Left to the one before, even
    // where that is a box or the grid and not a button.
    const Case cases[] = {
        {Form->Button1, Qt::Key_Down, Form->Button2},
        {Form->Button1, Qt::Key_Right, Form->Button2},
        {Form->Button1, Qt::Key_Up, Form->Edit5},
        {Form->Button1, Qt::Key_Left, Form->Edit5},
        {Form->Button2, Qt::Key_Down, Form->DrawGrid1},
        {Form->Button2, Qt::Key_Up, Form->Button1},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since the case before has moved the focus away.
        c.From->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(c.From, c.Key);
        EXPECT_EQ(QApplication::focusWidget(), c.To) << c.From->text().toStdString() << c.Key;
    }
    // Neither button was pressed by an arrow: no persons were placed, and Label4 still has its
    // opening text.
    EXPECT_EQ(Simulation.PersonCount, 0);
    EXPECT_EQ(Form->Label4->caption(), QStringLiteral("0."));
}

} // namespace
