// The movie of a run against the window: the same start and the same draws give the
// same pictures, pixel for pixel, in the window's grid, in the field view's own
// picture and in the decoded GIF.
#include "FormFixture.h"
#include "tests/view/GifReading.h"
#include "view/FieldView.h"
#include "view/RunMovie.h"

#include <memory>
#include <string>
#include <vector>

using namespace zirpax;

namespace {

struct TMovieCase
{
    const char* Name;
    TStartValues Start;
    int Every;
    std::vector<int> Shown; // steps whose pictures are compared, each a multiple of Every
};

class MovieTest : public FormTest
{
protected:
    void PlayAndCompare(const TMovieCase& c)
    {
        SCOPED_TRACE(c.Name);
        Type(Form->Edit1, QString::number(c.Start.AntonX));
        Type(Form->Edit2, QString::number(c.Start.AntonY));
        Type(Form->Edit3, QString::number(c.Start.BertaX));
        Type(Form->Edit4, QString::number(c.Start.BertaY));
        Type(Form->Edit5, QString::number(c.Start.PersonCount));

        // The movie's run on a simulation of its own, with a generator on a clock of
        // the same readings as the window's.
        const auto run = std::make_unique<TSimulation>();
        std::uint64_t readings = static_cast<std::uint64_t>(Reseeds);
        TClockRandom random([&readings] { return ++readings; });
        std::string bytes;
        view::TRunMovie movie([&bytes](std::string_view b) { bytes.append(b); }, c.Every, 100);
        view::TFieldPicture shared;

        std::vector<QImage> window;
        std::vector<QImage> pictures;
        const auto keep = [&] {
            window.push_back(Form->DrawGrid1->Image().copy());
            pictures.push_back(shared.Image().copy());
        };

        Start();
        StartConfiguration(*run, c.Start, random);
        movie.Started(*run);
        shared.PaintStart(*run);
        keep();
        const int last = c.Shown.back();
        for (int k = 1; k <= last; ++k) {
            Step();
            zirpax::Step(*run, random);
            movie.Stepped(*run);
            if (std::find(c.Shown.begin(), c.Shown.end(), k) != c.Shown.end()) {
                shared.PaintField(*run);
                keep();
            }
        }
        movie.Finish();
        ExpectSameState(Simulation, *run);

        const TDecodedGif gif = DecodeGif(bytes);
        ASSERT_EQ(gif.Frames.size(), static_cast<std::size_t>(1 + last / c.Every));
        for (std::size_t i = 0; i < window.size(); ++i) {
            const int k = i == 0 ? 0 : c.Shown[i - 1];
            SCOPED_TRACE(testing::Message() << "after " << k << " steps");
            EXPECT_TRUE(SamePicture(pictures[i], window[i]));
            EXPECT_TRUE(SamePicture(gif.Frames[static_cast<std::size_t>(k / c.Every)], window[i]));
        }
    }
};

// Anton and Berta far apart in the corners (row and column 59 shown cut), in one cell
// on the last row, and next to each other on the last column, where the denial
// starts at once and green squares show early.
TEST_F(MovieTest, FrameKIsTheWindowsPictureAfterKSteps)
{
    PlayAndCompare({"corners", TStartValues(1800, 0, 0, 59, 59), 1, {1, 2, 7, 30}});
}

TEST_F(MovieTest, SharedCellOnTheLastRow)
{
    PlayAndCompare({"shared cell", TStartValues(600, 59, 17, 59, 17), 1, {1, 5, 20}});
}

TEST_F(MovieTest, EveryThirdStepOnTheLastColumn)
{
    PlayAndCompare({"last column", TStartValues(300, 30, 59, 31, 59), 3, {3, 9, 27}});
}

} // namespace
