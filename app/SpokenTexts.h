#pragma once

#include "simulation/Step.h"

#include <cstdint>

#include <QString>

namespace zirpax {

// What the window tells a screen reader about the run, in the window's language. The
// counts are those of the ordinary persons (Anton and Berta left out), as zirpax-batch
// counts them.

// The step count as the counter and "Labern" give it: "Schritt 12".
QString StepText(std::uint16_t step);

// The step and the counts, as a screen reader is told them after each command:
// "Schritt 12, 1598 mit Gerücht, 0 mit Dementi, 0 passiv, 200 unberührt".
QString StepReport(std::uint16_t step, const TOrdinaryCounts& counts);

// What a box whose value was out of range says of itself, after its own name and its
// text: "durch den Standardwert 0 ersetzt".
QString ReplacedText(int fallback);

// The field's name: "Feld" before the first command, then "Feld, Schritt 12".
QString FieldName();
QString FieldName(std::uint16_t step);

// What the field shows: "Noch keine Startkonfiguration" before the first command, then
// "1598 mit Gerücht, 0 mit Dementi, 0 passiv, 200 unberührt".
QString FieldDescription();
QString FieldDescription(const TOrdinaryCounts& counts);

} // namespace zirpax
