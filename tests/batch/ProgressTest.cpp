/*
 * Checks a progress bar in two ways: the text of its lines, and what it writes to a stream. Line
 * and FinalLine are static and depend on their arguments alone, so they are compared with exact
 * strings. The stream tests give a bar a temporary file, call Update and Finish, and read the
 * result back through Written, which closes the file and so must come last. The estimate of
 * expected runs is tested with the bar off and no stream.
 */
#include "batch/Progress.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

using zirpax::batch::TProgressBar;
using zirpax::batch::TProgressMode;

namespace {

// What the bar wrote to `stream`, which is then closed.
std::string Written(std::FILE* stream)
{
    // The position stands after the bar's last write. C also requires a repositioning or a flush
    // between writing and reading the same stream.
    std::rewind(stream);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    return text;
}

} // namespace

TEST(ProgressBar, LineShowsRunsRateAndTimeLeft)
{
    EXPECT_EQ(TProgressBar::Line(50, 100, 10.0),
              "[###############               ] 50/100 runs, 5.0 runs/s, 0:00:10 left");
    EXPECT_EQ(TProgressBar::Line(100, 100, 4.0),
              "[##############################] 100/100 runs, 25.0 runs/s, 0:00:00 left");
    // The first 32 characters are the bar, 30 cells and two brackets. At 0.5 runs/s the 9999 runs
    // left take 19998 s, which is 5:33:18.
    EXPECT_EQ(TProgressBar::Line(1, 10000, 2.0).substr(32),
              " 1/10000 runs, 0.5 runs/s, 5:33:18 left");
    EXPECT_EQ(TProgressBar::Line(10, 400, 2.0, 80, true).substr(32),
              " 10/~400 runs, 5.0 runs/s, 0:01:18 left");
}

TEST(ProgressBar, NothingKnownYetGivesNoTimeLeft)
{
    // No time has passed, so a plain division for the rate would be 0/0.
    EXPECT_EQ(TProgressBar::Line(0, 10, 0.0).substr(32), " 0/10 runs, 0.0 runs/s, ? left");
}

TEST(ProgressBar, FinalLineEndsWithTheTotalTime)
{
    EXPECT_EQ(TProgressBar::FinalLine(100, 64.0),
              "[##############################] 100/100 runs, 1.6 runs/s, 0:01:04 in all");
    // This text has 28 characters and fits the 29 allowed; the rate would add 12 more.
    EXPECT_EQ(TProgressBar::FinalLine(100, 64.0, 30), "100/100 runs, 0:01:04 in all");
}

// A line as wide as the terminal wraps on some, and a wrapped line is redrawn below
// itself: every line leaves the last column free, down to a bare count.
TEST(ProgressBar, EveryLineFitsTheTerminal)
{
    for (const std::size_t columns : {8u, 20u, 30u, 40u, 50u, 60u, 80u, 200u})
        for (const auto& [done, total, seconds] : {std::tuple{0ull, 10ull, 0.0},
                                                   {1ull, 4294967295ull, 3.5},
                                                   {999999ull, 1000000ull, 86399.0}}) {
            EXPECT_LE(TProgressBar::Line(done, total, seconds, columns, true).size(), columns - 1)
                << columns << " " << TProgressBar::Line(done, total, seconds, columns, true);
            EXPECT_LE(TProgressBar::FinalLine(done, seconds, columns).size(), columns - 1)
                << columns << " " << TProgressBar::FinalLine(done, seconds, columns);
        }
    // Room for the numbers keeps a bar, however short.
    EXPECT_EQ(TProgressBar::Line(50, 100, 10.0, 50).front(), '[');
    // The numbers take 38 characters at full width, which leaves 11 of 49: two brackets and nine
    // cells.
    EXPECT_EQ(TProgressBar::Line(50, 100, 10.0, 50).size(), 49u);
}

// With --runs auto the total is every configuration's most runs; the runs expected
// follow what the finished configurations needed.
TEST(ProgressBar, RunsToPrecisionAreEstimatedFromTheFinishedConfigurations)
{
    TProgressBar bar(10 * 1000, nullptr, TProgressMode::Off);
    EXPECT_EQ(bar.Expected(5), 10000u) << "every run counted until told otherwise";
    bar.SizeToPrecision(10, 10);
    EXPECT_EQ(bar.Expected(5), 100u) << "a block each, nothing finished yet";
    EXPECT_EQ(bar.Expected(30), 300u) << "each as many as the first has played";
    bar.ConfigurationDone(40);
    EXPECT_EQ(bar.Expected(40), 400u);
    // The first took 40 runs and the second has 60 so far; the eight to come count 40 each: 40 +
    // 60 + 320 = 420.
    EXPECT_EQ(bar.Expected(100), 420u) << "the second is past the average";
    // The argument is the runs done in all, not those of one configuration: 80, 120, up to 400.
    for (int c = 2; c <= 10; ++c)
        bar.ConfigurationDone(40ull * static_cast<unsigned>(c));
    EXPECT_EQ(bar.Expected(400), 400u);
}

TEST(ProgressBar, OffWritesNothing)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TProgressBar bar(10, stream, TProgressMode::Off);
    bar.Update(5);
    bar.Finish(10);
    EXPECT_EQ(Written(stream), "");
}

TEST(ProgressBar, RedrawnBarRedrawsInPlaceAndEndsTheLine)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TProgressBar bar(10, stream, TProgressMode::Redrawn);
    bar.Update(5);
    bar.Finish(10);
    const std::string text = Written(stream);
    EXPECT_EQ(text.front(), '\r');
    EXPECT_NE(text.find(" 10/10 runs"), std::string::npos);
    EXPECT_NE(text.find(" in all"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// A log gets whole lines, never a control character.
TEST(ProgressBar, LinesForALogHaveNoControlCharacters)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TProgressBar bar(10, stream, TProgressMode::Lines);
    bar.Update(5);
    bar.Finish(10);
    // The exact text shows that Update(5), so soon after the start, writes no line of its own.
    EXPECT_EQ(Written(stream), "zirpax-batch: 10 runs in 0:00:00\n");
}
