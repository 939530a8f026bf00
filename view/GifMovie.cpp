/*
 * Encodes equally sized RGB32 pictures as one endlessly looping GIF, streamed to a sink. The
 * constructor writes the header, colour table and loop block; AddFrame then finds the changed
 * rectangle, turns it into palette indices and hands it to PutFrame; Finish ends the stream.
 * giflib's output comes back through Write, which keeps a sink's exception until Check or Finish
 * can throw it outside the C code. Gif is null once the movie has finished or failed, and AddFrame
 * and Finish refuse to work from then on.
 */
#include "GifMovie.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace zirpax::view {

namespace {

// The smallest depth, at least 1, whose power of two holds the colours: 6 colours pass 2 and 4 and
// stop at 8, giving 3 bits.
int BitsFor(std::size_t colours)
{
    int bits = 1;
    while ((std::size_t{1} << bits) < colours)
        ++bits;
    return bits;
}

struct TColourMapFree
{
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

} // namespace

// The initialisers run before the checks, so Transparent is capped to fit its byte even for a
// palette refused below. It is the index just past the last colour. Adding 5 rounds the delay to
// the nearest hundredth: 44 ms becomes 4, 45 ms becomes 5.
TGifMovie::TGifMovie(TSink sink, int width, int height, std::span<const QRgb> palette, int delayMs)
    : Sink(std::move(sink)), Width(width), Height(height), Palette(palette.begin(), palette.end()),
      Transparent(static_cast<std::uint8_t>(std::min<std::size_t>(palette.size(), 255))),
      DelayCentiseconds((delayMs + 5) / 10)
{
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw std::invalid_argument("a GIF frame is 1 to 65535 pixels wide and high");
    if (palette.empty() || palette.size() > 255)
        throw std::invalid_argument("a GIF palette holds 1 to 255 colours and transparency");
    if (delayMs < 0 || delayMs > MaxDelayMs)
        throw std::invalid_argument("a GIF frame's delay is 0 to " + std::to_string(MaxDelayMs) +
                                    " ms");

    int error = 0;
    // Passing this makes it the UserData from which Write finds its movie.
    Gif = EGifOpen(this, &TGifMovie::Write, &error);
    if (!Gif)
        throw std::runtime_error(GifErrorString(error));
    try {
        // Graphics control and application extensions belong to GIF89a, so the version is set
        // before the header goes out.
        EGifSetGifVersion(Gif, true);
        const int bits = BitsFor(Palette.size() + 1);
        // giflib takes only colour maps with a power of two entries; the surplus ones,
        // Transparent's among them, stay black.
        std::vector<GifColorType> colours(std::size_t{1} << bits, GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < Palette.size(); ++i)
            colours[i] = {static_cast<GifByteType>(qRed(Palette[i])),
                          static_cast<GifByteType>(qGreen(Palette[i])),
                          static_cast<GifByteType>(qBlue(Palette[i]))};
        const std::unique_ptr<ColorMapObject, TColourMapFree> map(
            GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
        if (!map)
            throw std::bad_alloc();
        Check(EGifPutScreenDesc(Gif, Width, Height, bits, 0, map.get()));

        // Loop for ever: the application extension browsers and viewers honour.
        static const char application[] = "NETSCAPE2.0";
        // Sub-block 1, then a loop count of 0 in two bytes, low byte first.
        static const GifByteType loopForever[] = {1, 0, 0};
        Check(EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE));
        Check(EGifPutExtensionBlock(Gif, 11, application));
        Check(EGifPutExtensionBlock(Gif, 3, loopForever));
        Check(EGifPutExtensionTrailer(Gif));
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the encoder is closed
        // here. If Check has already done so, this returns at once.
        Abandon();
        throw;
    }
    Previous.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0);
}

TGifMovie::~TGifMovie()
{
    Abandon();
}

void TGifMovie::Abandon() noexcept
{
    if (!Gif)
        return;
    Abandoned = true; // the trailer giflib writes on closing goes nowhere
    int error = 0;
    EGifCloseFile(Gif, &error);
    Gif = nullptr;
}

// giflib's output callback. It returns the number of bytes taken; fewer than length tells giflib
// that the write failed.
int TGifMovie::Write(GifFileType* gif, const std::uint8_t* bytes, int length)
{
    auto* const self = static_cast<TGifMovie*>(gif->UserData);
    if (self->Abandoned)
        return length;
    try {
        self->Sink(std::string_view(reinterpret_cast<const char*>(bytes),
                                    static_cast<std::size_t>(length)));
        return length;
    } catch (...) {
        // Not through giflib's C frames: kept, and thrown once giflib has returned.
        self->SinkFailure = std::current_exception();
        self->Abandoned = true;
        return 0;
    }
}

// Wraps each giflib call made while the movie is open. The sink's own exception goes before
// giflib's error code, and either one closes the movie for good.
void TGifMovie::Check(int result)
{
    if (SinkFailure) {
        Abandon();
        std::rethrow_exception(SinkFailure);
    }
    if (result == GIF_ERROR) {
        // Read before Abandon, which frees Gif.
        const int error = Gif->Error;
        Abandon();
        throw std::runtime_error(GifErrorString(error));
    }
}

// Tries the last match first, then searches from the start, so a duplicate colour normally gets
// its lowest index. All 32 bits are compared, alpha included.
std::uint8_t TGifMovie::IndexOf(QRgb colour)
{
    if (Palette[LastIndex] == colour)
        return LastIndex;
    const auto found = std::find(Palette.begin(), Palette.end(), colour);
    if (found == Palette.end())
        throw std::invalid_argument("a frame holds a colour outside the movie's palette");
    LastIndex = static_cast<std::uint8_t>(found - Palette.begin());
    return LastIndex;
}

void TGifMovie::AddFrame(const QImage& picture)
{
    if (!Gif)
        throw std::logic_error("the movie is finished or has failed");
    if (picture.width() != Width || picture.height() != Height ||
        picture.format() != QImage::Format_RGB32)
        throw std::invalid_argument("a frame has the movie's size and RGB32 pixels");

    const auto line = [&](int y) {
        return reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    };
    const auto previous = [&](int y) { return Previous.data() + std::size_t(y) * Width; };
    const auto rowBytes = static_cast<std::size_t>(Width) * sizeof(QRgb);

    // The rectangle to write: all of the first frame; after it, the bounding box of the
    // pixels that changed.
    int left = 0, top = 0, right = Width, bottom = Height;
    const bool first = Frames == 0;
    // The box starts inside out so that the first changed row sets it. With Width 10 and changes
    // at x 3 in row 2 and x 7 in row 4, it ends as left 3, right 8, top 2, bottom 5.
    if (!first) {
        left = Width;
        right = 0;
        top = Height;
        bottom = 0;
        for (int y = 0; y < Height; ++y) {
            const QRgb* now = line(y);
            const QRgb* before = previous(y);
            if (std::memcmp(now, before, rowBytes) == 0)
                continue;
            top = std::min(top, y);
            bottom = y + 1;
            int x = 0;
            // Stops at the present left edge, as pixels beyond it cannot widen the box; the scan
            // from the right does likewise.
            while (x < left && now[x] == before[x])
                ++x;
            left = std::min(left, x);
            x = Width;
            while (x > right && now[x - 1] == before[x - 1])
                --x;
            right = std::max(right, x);
        }
        if (top == Height) // nothing changed: one transparent pixel keeps the frame's time
            left = 0, top = 0, right = 1, bottom = 1;
    }

    // Indices first, so that a colour outside the palette writes nothing.
    const int width = right - left;
    const int height = bottom - top;
    Indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint8_t* out = Indices.data();
    for (int y = top; y < bottom; ++y) {
        const QRgb* now = line(y);
        const QRgb* before = previous(y);
        // Unchanged pixels skip the palette search, having passed it in an earlier frame.
        for (int x = left; x < right; ++x)
            *out++ = !first && now[x] == before[x] ? Transparent : IndexOf(now[x]);
    }

    PutFrame(left, top, width, height, !first);
    // Outside the box both pictures already agree, so copying the box brings Previous up to date.
    for (int y = top; y < bottom; ++y)
        std::copy(line(y) + left, line(y) + right, previous(y) + left);
    ++Frames;
}

void TGifMovie::PutFrame(int left, int top, int width, int height, bool transparent)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT; // the next frame is drawn over this one
    control.UserInputFlag = false;
    control.DelayTime = DelayCentiseconds;
    control.TransparentColor = transparent ? Transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    // A graphics control block applies to the image that follows it, so it must come before the
    // descriptor.
    Check(EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
    Check(EGifPutImageDesc(Gif, left, top, width, height, false, nullptr));
    // The rows lie in Indices without gaps, so the whole rectangle goes as one run.
    Check(EGifPutLine(Gif, Indices.data(), width * height));
}

void TGifMovie::Finish()
{
    if (!Gif)
        throw std::logic_error("the movie is finished or has failed");
    if (Frames == 0)
        throw std::logic_error("a movie needs a frame");
    int error = 0;
    // Abandoned is still false here, so the trailer reaches the sink.
    const int result = EGifCloseFile(Gif, &error);
    // Cleared before anything can throw, so the destructor does not close it again. Check cannot
    // serve here because it reads Gif.
    Gif = nullptr;
    if (SinkFailure)
        std::rethrow_exception(SinkFailure);
    if (result == GIF_ERROR)
        throw std::runtime_error(GifErrorString(error));
}

} // namespace zirpax::view
