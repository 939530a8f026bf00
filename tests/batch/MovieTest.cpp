// zirpax-batch --movie: one run of the experiment, frame by frame as the window's field
// shows it, and nothing else changed.
#include "GifReading.h"
#include "RunTool.h"
#include "experiment/Run.h"
#include "simulation/Simulation.h"
#include "view/FieldView.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax;

namespace {

// The pictures of a run as the field view paints them: the start, then every K-th step.
class TPictures final
{
public:
    explicit TPictures(int every) : Every(every) {}

    void Started(const TSimulation& s)
    {
        Picture.PaintStart(s);
        Frames.push_back(Picture.Image().copy());
    }
    void Stepped(const TSimulation& s)
    {
        if (++Steps % Every != 0)
            return;
        Picture.PaintField(s);
        Frames.push_back(Picture.Image().copy());
    }

    std::vector<QImage> Frames;

private:
    int Every;
    int Steps = 0;
    view::TFieldPicture Picture;
};

TEST(Movie, RecordsTheChosenRunAsTheFieldViewPaintsItAndChangesNoOtherOutput)
{
    TScratchFolder scratch;
    // Berta next to Anton, so that all four colours show within a few steps.
    const std::vector<std::string> experiment{"--seed",  "5",   "--persons", "300",
                                              "--anton", "1,0", "--berta",   "1,1",
                                              "--steps", "12",  "--runs",    "3"};
    auto plain = experiment;
    plain.insert(plain.end(),
                 {"--csv", scratch.File("plain.csv"), "--summary", scratch.File("plain.txt")});
    auto filmed = experiment;
    filmed.insert(filmed.end(), {"--csv", scratch.File("filmed.csv"), "--summary",
                                 scratch.File("filmed.txt"), "--movie", scratch.File("run.gif"),
                                 "--movie-run", "2", "--movie-every", "4", "--movie-delay", "70"});
    const TToolRun before = RunTool(plain);
    const TToolRun run = RunTool(filmed);
    ASSERT_EQ(before.ExitCode, 0) << before.Err;
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadFile(scratch.File("filmed.csv")), ReadFile(scratch.File("plain.csv")));
    EXPECT_EQ(ReadFile(scratch.File("filmed.txt")), ReadFile(scratch.File("plain.txt")));

    // Run 2 of the experiment, played again with its own draws.
    const experiment::TConfiguration c{{300, 1, 0, 1, 1}, 12};
    const auto s = std::make_unique<TSimulation>();
    std::vector<experiment::TStepCounts> steps;
    TPictures expected(4);
    ASSERT_TRUE(experiment::PlayRun(*s, c, 5, 2, steps, nullptr, expected));

    const TDecodedGif gif = DecodeGif(ReadFile(scratch.File("run.gif")));
    EXPECT_EQ(gif.Width, 357);
    EXPECT_EQ(gif.Height, 357);
    EXPECT_EQ(gif.Delays, (std::vector{7, 7, 7, 7}));
    EXPECT_EQ(gif.LoopCount, 0);
    ASSERT_EQ(gif.Frames.size(), expected.Frames.size());
    for (std::size_t i = 0; i < gif.Frames.size(); ++i)
        EXPECT_TRUE(gif.Frames[i] == expected.Frames[i]) << "frame " << i;
    // Another run of the same experiment looks different by its last frame.
    TPictures other(4);
    ASSERT_TRUE(experiment::PlayRun(*s, c, 5, 1, steps, nullptr, other));
    EXPECT_FALSE(gif.Frames.back() == other.Frames.back());
}

} // namespace
