#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include <QImage>
#include <QRgb>

struct GifFileType;

namespace zirpax::view {

// An animated GIF, written frame by frame as it is made: one global palette, every
// frame shown for the same delay, looping for ever. Each frame after the first holds
// only the bounding box of the pixels that changed, the unchanged ones inside it
// transparent, so a picture that changes in a few places costs a few bytes.
class TGifMovie
{
public:
    // The bytes of the file, in order, as they come; the sink may throw, and the
    // exception then comes out of the call that wrote.
    using TSink = std::function<void(std::string_view bytes)>;

    // A GIF counts a frame's delay in hundredths of a second, 65535 at most.
    static constexpr int MaxDelayMs = 655350;

    // palette: every colour a frame may hold, at most 255 (one index stays free for
    // transparency). delayMs: the time each frame is shown, 0..MaxDelayMs, rounded to the
    // hundredths of a second GIF counts in. Throws std::invalid_argument for a bad size,
    // palette or delay.
    TGifMovie(TSink sink, int width, int height, std::span<const QRgb> palette, int delayMs);
    ~TGifMovie();
    TGifMovie(const TGifMovie&) = delete;
    TGifMovie& operator=(const TGifMovie&) = delete;

    // Adds a frame of the movie's size in RGB32 whose pixels are all palette colours
    // (std::invalid_argument otherwise; nothing is written then).
    void AddFrame(const QImage& picture);

    // Writes the end of the file. Without it the movie is left unfinished: the sink is
    // called no more, and what it got is no GIF.
    void Finish();

    int FrameCount() const { return Frames; }

private:
    static int Write(GifFileType* gif, const std::uint8_t* bytes, int length);
    void Check(int result);
    void Abandon() noexcept;
    std::uint8_t IndexOf(QRgb colour);
    void PutFrame(int left, int top, int width, int height, bool transparent);

    TSink Sink;
    int Width;
    int Height;
    std::vector<QRgb> Palette;
    std::uint8_t Transparent; // the palette index no colour uses
    int DelayCentiseconds;
    GifFileType* Gif = nullptr;
    std::exception_ptr SinkFailure;
    bool Abandoned = false;            // the sink gets nothing more
    std::uint8_t LastIndex = 0;        // neighbouring pixels mostly share a colour
    std::vector<QRgb> Previous;        // the picture as the frames so far show it
    std::vector<std::uint8_t> Indices; // one frame's rectangle, row after row
    int Frames = 0;
};

} // namespace zirpax::view
