/*
 * Builds the German phrases for the screen reader, the longer ones from the shorter, so that the
 * step is worded alike in the report and in the field's name.
 */
#include "SpokenTexts.h"

namespace zirpax {

QString StepText(std::uint16_t step)
{
    // A plain %1 ignores the locale, so 1598 gets no thousands separator.
    return QStringLiteral("Schritt %1").arg(step);
}

QString StepReport(std::uint16_t step, const TOrdinaryCounts& counts)
{
    return StepText(step) + QStringLiteral(", ") + FieldDescription(counts);
}

QString ReplacedText(int fallback)
{
    return QStringLiteral("durch den Standardwert %1 ersetzt").arg(fallback);
}

QString FieldName()
{
    return QStringLiteral("Feld");
}

QString FieldName(std::uint16_t step)
{
    // Step 12 gives "Feld, Schritt 12".
    return FieldName() + QStringLiteral(", ") + StepText(step);
}

QString FieldDescription()
{
    return QStringLiteral("Noch keine Startkonfiguration");
}

QString FieldDescription(const TOrdinaryCounts& counts)
{
    // Words that fit any number, one person or many.
    return QStringLiteral("%1 mit Gerücht, %2 mit Dementi, %3 passiv, %4 unberührt")
        .arg(counts.Carriers)
        .arg(counts.Deniers)
        .arg(counts.Passive)
        .arg(counts.Untouched);
}

} // namespace zirpax
