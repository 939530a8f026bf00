/*
 * Answers Qt's accessibility queries for two kinds of control, the notice and the edit box. Once
 * InstallAccessibility has registered the factory, Qt passes it the objects it needs an interface
 * for, and the factory picks one by the object's type. The edit box's interface keeps no copy of
 * the text, cursor or selection: it reads and changes the widget itself, so its answers follow
 * what the user types. Text ranges run from start up to, but not including, end.
 */
#include "Accessible.h"

#include "Edit.h"
#include "Notice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>

namespace zirpax::forms {

namespace {

// An edit box as Qt's own line edit presents it, but for one answer: Qt gives every
// character a run of attributes of its own, empty (start and end at the character),
// and Orca, which joins the runs to split a line by language, then reads the line
// without its last character ("180 selected" for 1800). Here the whole text is one
// run.
class TEditInterface : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
public:
    explicit TEditInterface(TEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // The result is a bare void*, so each cast must name the interface asked for: with several
    // base classes their addresses differ, and a plain `this` would point at the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? Edit()->text() : QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        // A value meant for a read-only box goes to the base class instead, so the box's text is
        // not replaced here.
        if (t == QAccessible::Value && !Edit()->isReadOnly())
            Edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = Edit()->isReadOnly();
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

    // Text
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // The zeros set above are the answer for an index other than 0 as well as for a box with
        // nothing selected.
        if (index != 0 || !Edit()->hasSelectedText())
            return;
        *start = Edit()->selectionStart();
        *end = Edit()->selectionEnd();
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        // Qt wants a length, not an end: 1..3 becomes setSelection(1, 2).
        if (index == 0)
            Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        return Edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        // The character's cell on the line, from the font: the box does not scroll a
        // number that fits it.
        const QString text = Edit()->text();
        if (offset < 0 || offset >= text.size())
            return {};
        const QFontMetrics metrics(Edit()->font());
        const QRect cursor = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // Works back from the cursor to where the text starts, then forward to the character. With
        // digits 8 pixels wide and the cursor at x 30 after two of them, the text starts at 14 and
        // the character at offset 3 at 38.
        const int left = cursor.left() -
                         metrics.horizontalAdvance(text.left(Edit()->cursorPosition())) +
                         metrics.horizontalAdvance(text.left(offset));
        const QRect local(left, cursor.top(), metrics.horizontalAdvance(text.at(offset)),
                          cursor.height());
        // Accessibility rectangles are in screen coordinates; only the corner needs mapping, the
        // size stays.
        return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int end) override { Edit()->setCursorPosition(end); }
    QString attributes(int offset, int* start, int* end) const override
    {
        const int count = characterCount();
        // An offset equal to the count is accepted, since the cursor can stand after the last
        // character: for "1800", offsets 0 to 4 all give the run 0..4, while 5 gives -1 and -1.
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return {};
        }
        *start = 0;
        *end = count;
        return {};
    }

    // Editable text
    void deleteText(int start, int end) override
    {
        Edit()->setText(Edit()->text().remove(start, end - start));
    }
    void insertText(int offset, const QString& text) override
    {
        Edit()->setText(Edit()->text().insert(offset, text));
    }
    void replaceText(int start, int end, const QString& text) override
    {
        Edit()->setText(Edit()->text().replace(start, end - start, text));
    }

private:
    // The cast holds because the constructor accepts only a TEdit.
    TEdit* Edit() const { return static_cast<TEdit*>(widget()); }
};

QAccessibleInterface* Interface(const QString&, QObject* object)
{
    if (auto* notice = qobject_cast<TNotice*>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    if (auto* edit = qobject_cast<TEdit*>(object))
        return new TEditInterface(edit);
    // Null declines the object, which leaves it to Qt's other factories.
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    // A local static is initialised once, on the first call, so later calls register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(Interface);
        return true;
    }();
    (void)installed;
}

} // namespace zirpax::forms
