/*
 * Makes short texts for messages: a control-free single line, and a title from a program's path.
 */
#include "Texts.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zirpax::forms {

QString OneLine(const QString& text)
{
    QString line;
    for (const QChar c : text) {
        // Other control characters become at least two hex digits, so character 7 gives \x07.
        if (c.category() != QChar::Other_Control)
            line += c;
        else if (c == u'\n')
            line += QStringLiteral("\\n");
        else if (c == u'\r')
            line += QStringLiteral("\\r");
        else if (c == u'\t')
            line += QStringLiteral("\\t");
        else
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
    }
    return line;
}

QString TitleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    // Cuts at the first dot: /opt/ABC.Def.bin gives ABC, then Abc. A name that starts with a dot
    // becomes empty, which must be caught before front() is called.
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.front() + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return TitleFromExecutable(QCoreApplication::applicationFilePath());
}

} // namespace zirpax::forms
