#pragma once

#include "simulation/Model.h"

#include <QColor>

// The colour each state letter is painted in, written out rather than taken from the
// program's table, so that a wrong table shows as a wrong picture.
inline QRgb ExpectedColour(char state)
{
    switch (state) {
    case zirpax::StateCarrier:
        return qRgb(255, 0, 0);
    case zirpax::StateDenier:
        return qRgb(0, 128, 0);
    case zirpax::StatePassive:
        return qRgb(0, 255, 255);
    default:
        return qRgb(255, 255, 255);
    }
}
