#pragma once

#include <QRgb>

namespace zirpax::canvas {

// A colour as the image stores it: 0xFFRRGGBB.
using TColor = QRgb;

// The colours the field, the grid and the window are drawn in, by their usual names.
inline constexpr TColor clBlack = qRgb(0, 0, 0);
inline constexpr TColor clGreen = qRgb(0, 128, 0);
inline constexpr TColor clGray = qRgb(128, 128, 128);
inline constexpr TColor clSilver = qRgb(192, 192, 192);
inline constexpr TColor clRed = qRgb(255, 0, 0);
inline constexpr TColor clAqua = qRgb(0, 255, 255);
inline constexpr TColor clWhite = qRgb(255, 255, 255);

// The system colours are the desktop's choice; these are the usual ones, fixed so the
// window looks the same under every Qt style.
inline constexpr TColor clBtnFace = qRgb(240, 240, 240);
inline constexpr TColor clWindow = qRgb(255, 255, 255);
inline constexpr TColor clHighlight = qRgb(0, 120, 215);

} // namespace zirpax::canvas
