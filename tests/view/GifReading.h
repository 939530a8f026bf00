#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QImage>

// An animated GIF as a viewer shows it, decoded with giflib: every frame drawn over
// the ones before (transparent pixels keep what was there).
struct TDecodedGif
{
    int Width = 0;
    int Height = 0;
    int PaletteSize = 0;          // entries of the global colour table
    std::vector<QImage> Frames;   // RGB32, the whole screen after each frame
    std::vector<int> Delays;      // hundredths of a second
    std::optional<int> LoopCount; // from the NETSCAPE2.0 block; 0 is for ever
};

// Throws std::runtime_error with giflib's message on a file it cannot read.
TDecodedGif DecodeGif(std::string_view bytes);
