/*
 * Turns the bytes of a GIF into whole pictures that tests can compare. Read hands giflib the bytes
 * from memory, DGifSlurp loads the entire file, and DecodeGif then draws the images one over
 * another on a single screen, keeping a copy after each. Features it does not handle, such as
 * interlacing, end in a runtime_error.
 */
#include "GifReading.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct TSource
{
    std::string_view Bytes;
    std::size_t Offset = 0;
};

int Read(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<TSource*>(gif->UserData);
    // Near the end fewer bytes are left than asked for; the short count tells giflib that the data
    // has run out.
    const auto n =
        std::min(static_cast<std::size_t>(length), source->Bytes.size() - source->Offset);
    std::memcpy(out, source->Bytes.data() + source->Offset, n);
    source->Offset += n;
    return static_cast<int>(n);
}

// Lets unique_ptr close the file when DecodeGif throws, too.
struct TClose
{
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::optional<int> LoopCountOf(const SavedImage& first)
{
    // The loop count takes two blocks in a row: the name, then a 1 and the count, low byte first.
    // Bytes 1, 5, 1 give 5 + 256 = 261.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
            data.Bytes[0] == 1)
            return data.Bytes[1] | (data.Bytes[2] << 8);
    }
    return std::nullopt;
}

} // namespace

TDecodedGif DecodeGif(std::string_view bytes)
{
    // Declared before gif, which keeps a pointer to it and so must be closed first.
    TSource source{bytes};
    int error = 0;
    const std::unique_ptr<GifFileType, TClose> gif(DGifOpen(&source, Read, &error));
    if (!gif)
        throw std::runtime_error(GifErrorString(error));
    if (DGifSlurp(gif.get()) != GIF_OK)
        throw std::runtime_error(GifErrorString(gif->Error));
    if (!gif->SColorMap)
        throw std::runtime_error("no global colour table");

    TDecodedGif result;
    result.Width = gif->SWidth;
    result.Height = gif->SHeight;
    result.PaletteSize = gif->SColorMap->ColorCount;
    QImage screen(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    // Black remains wherever no image has drawn yet.
    screen.fill(Qt::black);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        if (DGifSavedExtensionToGCB(gif.get(), i, &control) != GIF_OK)
            throw std::runtime_error("frame " + std::to_string(i) + " has no graphics control");
        // Other disposals change the screen between images, which this loop does not do.
        if (control.DisposalMode != DISPOSE_DO_NOT && control.DisposalMode != DISPOSAL_UNSPECIFIED)
            throw std::runtime_error("frame " + std::to_string(i) + ": disposal not read here");
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (d.Interlace || d.Left + d.Width > screen.width() || d.Top + d.Height > screen.height())
            throw std::runtime_error("frame " + std::to_string(i) + " is interlaced or too big");
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                // A transparent pixel keeps what earlier images left there. NO_TRANSPARENT_COLOR
                // is -1, so it matches no index.
                if (index == control.TransparentColor)
                    continue;
                if (index >= map->ColorCount)
                    throw std::runtime_error("index outside the colour table");
                const GifColorType c = map->Colors[index];
                screen.setPixel(d.Left + x, d.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        // A frame is the full screen, not just the box its image redrew.
        result.Frames.push_back(screen.copy());
        result.Delays.push_back(control.DelayTime);
    }
    if (gif->ImageCount > 0)
        result.LoopCount = LoopCountOf(gif->SavedImages[0]);
    return result;
}
