#include "Dialogs.h"

#include "Handlers.h"
#include "Texts.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>

namespace zirpax::forms {

namespace {

QRect AvailableScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

// The lines a cut text keeps of its end.
constexpr qsizetype TailLines = 2;

// A text the box could not fit on the screen by itself, broken into lines no wider
// than `width` pixels (at a word boundary where there is one, anywhere else where
// there is not) and cut to `maxLines` lines: its start, an ellipsis, and its end as
// the last lines hold it, left for the box to wrap at its words. A text whose words
// all fit a line and whose lines fit the screen comes back as it is, for the box to
// wrap.
QString FitText(const QString& text, const QFont& font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    std::vector<qsizetype> starts; // where each line starts in the text
    qsizetype offset = 0;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            starts.push_back(offset + line.textStart());
        }
        layout.endLayout();
        offset += paragraph.size() + 1;
    }
    bool wordsFit = true;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+"))))
        wordsFit = wordsFit && metrics.horizontalAdvance(word) <= width;
    if (wordsFit && lines.size() <= maxLines)
        return text;
    if (lines.size() <= maxLines)
        return lines.join(u'\n');

    // The cut is made before the last lines: a message says last what it is about
    // ("'…' is not a valid integer value."), so its end stays in view, whole.
    const qsizetype tail = std::min<qsizetype>(TailLines, maxLines - 1);
    QStringList kept = lines.mid(0, maxLines - tail);
    const QString ellipsis(QChar(0x2026));
    QString& last = kept.back();
    while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width)
        last.chop(1);
    last += ellipsis;
    if (tail > 0)
        kept << text.mid(starts[lines.size() - tail]).trimmed();
    return kept.join(u'\n');
}

// Centred on the screen rather than on the window that was active. The text is never
// read as markup: it may be anything a user typed. A text too long for the screen is
// broken into lines and cut, so the box always fits on it.
class TCentredBox : public QMessageBox
{
public:
    TCentredBox(Icon icon, const QString& text)
        : QMessageBox(icon, ApplicationTitle(), QString(), QMessageBox::NoButton)
    {
        setTextFormat(Qt::PlainText);
        const QRect screen = AvailableScreen();
        const int lines = std::max(1, screen.height() / 2 / fontMetrics().lineSpacing());
        // A third of the screen's width leaves the box room for its icon and margins
        // within the width beyond which it would wrap the lines once more itself.
        setText(FitText(text, font(), screen.width() / 3, lines));
        QPushButton* ok = addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        setDefaultButton(ok);
        setEscapeButton(ok);
        setWindowModality(Qt::ApplicationModal);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        QRect frame = frameGeometry();
        frame.moveCenter(AvailableScreen().center());
        move(frame.topLeft());
    }
};

void Show(QMessageBox::Icon icon, const QString& text)
{
    // The window that was active gets the keyboard back when the box closes, as the
    // desktop's own message boxes leave it.
    QPointer<QWidget> previous = QApplication::activeWindow();
    TCentredBox box(icon, text);
    box.exec();
    if (ProgramEnding())
        throw TProgramEnded();
    if (previous)
        previous->activateWindow();
}

} // namespace

void ShowMessage(const QString& text)
{
    Show(QMessageBox::NoIcon, text);
}

void ShowErrorBox(const QString& text)
{
    Show(QMessageBox::Critical, text);
}

} // namespace zirpax::forms
