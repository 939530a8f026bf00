/*
 * Feeds small pictures to TGifMovie, decodes the bytes its sink received with DecodeGif, and
 * compares frames, delays and loop count with what went in. Other tests give it bad settings, bad
 * frames or a failing sink, and look at what was written and whether the movie can go on. The last
 * test records a simulated run through TRunMovie. Finish comes before the bytes are decoded.
 */
#include "view/GifMovie.h"

#include "GifReading.h"
#include "runtime/Random.h"
#include "simulation/Simulation.h"
#include "view/FieldView.h"
#include "view/RunMovie.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;
using view::TGifMovie;

namespace {

constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Green = qRgb(0, 128, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);
const std::vector<QRgb> Palette{Red, Green, Blue};

// A small picture from rows of letters r, g, b.
QImage Picture(std::initializer_list<const char*> rows)
{
    // The first row sets the width, so no row may be shorter; a letter other than r and g gives
    // blue.
    const int width = static_cast<int>(std::strlen(*rows.begin()));
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_RGB32);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, row[x] == 'r' ? Red : row[x] == 'g' ? Green : Blue);
        ++y;
    }
    return image;
}

TGifMovie::TSink Into(std::string& bytes)
{
    // Holds a reference, so the string must outlive the movie.
    return [&bytes](std::string_view b) { bytes.append(b); };
}

// Every frame comes back as it went in, whatever changed between them: nothing, one
// corner, two far corners (the box between them unchanged), everything.
TEST(GifMovie, FramesDecodeToThePicturesAddedInOrder)
{
    // The last frame changes one pixel inside an all-red picture, at (1, 1), so a changed box put
    // in the wrong place would show.
    const std::vector<QImage> frames{
        Picture({"rrrr", "rrrr", "rrrr"}), Picture({"rrrr", "rrrr", "rrrr"}),
        Picture({"rrrr", "rrrr", "rrrb"}), Picture({"grrr", "rrrr", "rrrg"}),
        Picture({"bgbg", "gbgb", "bgbg"}), Picture({"rrrr", "rrrr", "rrrr"}),
        Picture({"rrrr", "rgrr", "rrrr"})};
    std::string bytes;
    TGifMovie movie(Into(bytes), 4, 3, Palette, 100);
    for (const QImage& frame : frames)
        movie.AddFrame(frame);
    movie.Finish();

    const TDecodedGif gif = DecodeGif(bytes);
    ASSERT_EQ(gif.Frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(gif.Frames[i], frames[i]) << "frame " << i;
}

TEST(GifMovie, DelayIsRoundedToHundredthsOfASecondAndTheMovieLoops)
{
    struct Case
    {
        int Ms, Centiseconds;
    };
    // Half a hundredth rounds up: 14 ms gives 1, 15 ms gives 2. 655350 ms gives 65535, the most
    // GIF's 16-bit delay field holds.
    for (const Case c : {Case{0, 0}, {14, 1}, {15, 2}, {100, 10}, {655350, 65535}}) {
        std::string bytes;
        TGifMovie movie(Into(bytes), 4, 3, Palette, c.Ms);
        movie.AddFrame(Picture({"rrrr", "rrrr", "rrrr"}));
        movie.AddFrame(Picture({"rrrr", "rgrr", "rrrr"}));
        movie.Finish();
        const TDecodedGif gif = DecodeGif(bytes);
        EXPECT_EQ(gif.Delays, (std::vector{c.Centiseconds, c.Centiseconds})) << c.Ms;
        EXPECT_EQ(gif.LoopCount, 0);
        EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    }
}

TEST(GifMovie, BadSizePaletteOrDelayIsRefused)
{
    struct Case
    {
        const char* Name;
        int Width, Height;
        std::size_t Colours;
        int Delay;
    };
    // 65536 is one more than GIF's 16-bit height holds. 256 colours would fill the largest GIF
    // colour table and leave no entry for transparency. 655351 ms would still round to 65535, but
    // the limit applies to the milliseconds.
    const Case cases[] = {{"no width", 0, 3, 3, 100},      {"too high", 4, 65536, 3, 100},
                          {"no colour", 4, 3, 0, 100},     {"256 colours", 4, 3, 256, 100},
                          {"negative delay", 4, 3, 3, -1}, {"delay too long", 4, 3, 3, 655351}};
    for (const Case& c : cases) {
        std::string bytes;
        const std::vector<QRgb> palette(c.Colours, Red);
        EXPECT_THROW(TGifMovie(Into(bytes), c.Width, c.Height, palette, c.Delay),
                     std::invalid_argument)
            << c.Name;
        // The refusal must come before the file's head is written.
        EXPECT_EQ(bytes, "") << c.Name;
    }
    std::string bytes;
    EXPECT_THROW(view::TRunMovie(Into(bytes), 0, 100), std::invalid_argument);
}

// A refused frame writes nothing and leaves the movie as it was, so the next frame
// still differs from the last one written.
TEST(GifMovie, AFrameItCannotShowIsRefusedWithoutAByte)
{
    std::string bytes;
    TGifMovie movie(Into(bytes), 4, 3, Palette, 100);
    movie.AddFrame(Picture({"rrrr", "rrrr", "rrrr"}));
    const std::size_t written = bytes.size();

    // The bottom right corner is the same green as in the next good frame. Had the movie kept this
    // picture as its last, it would find no change there, and the decoded corner would stay red.
    QImage foreign = Picture({"rrrr", "rrrr", "rrrg"});
    foreign.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_THROW(movie.AddFrame(foreign), std::invalid_argument);
    EXPECT_THROW(movie.AddFrame(Picture({"rrr", "rrr", "rrr"})), std::invalid_argument);
    // The pixels are ones the movie accepts; the format alone, ARGB32 in place of RGB32, gets this
    // frame refused.
    EXPECT_THROW(
        movie.AddFrame(Picture({"rrrr", "rrrr", "rrrr"}).convertToFormat(QImage::Format_ARGB32)),
        std::invalid_argument);
    EXPECT_EQ(bytes.size(), written);

    const QImage next = Picture({"rrrr", "rrrr", "rrrg"});
    movie.AddFrame(next);
    movie.Finish();
    const TDecodedGif gif = DecodeGif(bytes);
    ASSERT_EQ(gif.Frames.size(), 2u);
    EXPECT_EQ(gif.Frames[1], next);
}

TEST(GifMovie, AFailingSinkEndsTheMovieWithItsError)
{
    // Room for the file's head and a few frames.
    std::size_t room = 400;
    const auto failing = [&room](std::string_view bytes) {
        if (bytes.size() > room)
            throw std::runtime_error("disk full");
        room -= bytes.size();
    };
    TGifMovie movie(failing, 64, 64, Palette, 100);
    QImage frame(64, 64, QImage::Format_RGB32);
    try {
        for (int i = 0; i < 50; ++i) {
            // Red and green take turns, so each frame changes the whole picture, and the room must
            // run out before fifty frames are through.
            frame.fill(i % 2 ? Red : Green);
            frame.setPixel(i, i, Blue);
            movie.AddFrame(frame);
        }
        movie.Finish();
        FAIL() << "the sink's error got lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
    // The type differs from the sink's runtime_error: once a write has failed the movie is over,
    // and using it further is the caller's mistake.
    EXPECT_THROW(movie.AddFrame(frame), std::logic_error);
    EXPECT_THROW(movie.Finish(), std::logic_error);
}

// A recorded run: the start picture, then every third step, each frame the field view's
// own picture of the run at that step.
TEST(RunMovie, RecordsTheStartAndEveryKthStepAsTheFieldViewPaintsThem)
{
    const auto s = std::make_unique<TSimulation>();
    std::uint64_t clock = 0;
    // A counter in place of a real clock makes the run the same each time.
    TClockRandom random([&clock] { return ++clock; });
    StartRun(*s, TStartValues(400, 59, 0, 59, 1));
    std::string bytes;
    view::TRunMovie movie(Into(bytes), 3, 70);
    movie.Started(*s);
    ScatterPersons(*s, random);

    view::TFieldPicture shared;
    // Painted after ScatterPersons, while the movie took its start before; the two match because
    // the start picture shows just Anton and Berta.
    shared.PaintStart(*s);
    std::vector<QImage> expected{shared.Image().copy()};
    for (int step = 1; step <= 10; ++step) {
        Step(*s, random);
        movie.Stepped(*s);
        if (step % 3 == 0) {
            shared.PaintField(*s);
            expected.push_back(shared.Image().copy());
        }
    }
    movie.Finish();
    // The start and steps 3, 6 and 9; step 10 adds none.
    EXPECT_EQ(movie.FrameCount(), 4);

    const TDecodedGif gif = DecodeGif(bytes);
    EXPECT_EQ(gif.Width, 357);
    EXPECT_EQ(gif.Height, 357);
    EXPECT_EQ(gif.PaletteSize, 8); // five colours and transparency
    EXPECT_EQ(gif.Delays, (std::vector{7, 7, 7, 7}));
    EXPECT_EQ(gif.LoopCount, 0);
    ASSERT_EQ(gif.Frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(gif.Frames[i], expected[i]) << "frame " << i;
}

} // namespace
