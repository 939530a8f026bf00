/*
 * Checks the progress line as a plain function of runs done, runs in all and seconds elapsed, then
 * the bar itself, with a temporary file in place of the terminal.
 */
#include "batch/Progress.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

using zirpax::batch::TProgressBar;

TEST(ProgressBar, LineShowsRunsRateAndTimeLeft)
{
    // 50 runs in 10 s are 5 a second, so the other 50 take 10 s; half of the 30 cells are filled.
    EXPECT_EQ(TProgressBar::Line(50, 100, 10.0),
              "[###############               ] 50/100 runs, 5.0 runs/s, 0:00:10 left");
    EXPECT_EQ(TProgressBar::Line(100, 100, 4.0),
              "[##############################] 100/100 runs, 25.0 runs/s, 0:00:00 left");
    // Dropping 32 characters skips the 30 cells and their brackets. 9999 runs at 0.5 a second take
    // 19998 s, or 5:33:18.
    EXPECT_EQ(TProgressBar::Line(1, 10000, 2.0).substr(32),
              " 1/10000 runs, 0.5 runs/s, 5:33:18 left");
}

TEST(ProgressBar, NothingKnownYetGivesNoTimeLeft)
{
    EXPECT_EQ(TProgressBar::Line(0, 10, 0.0).substr(32), " 0/10 runs, 0.0 runs/s, ? left");
}

// Off a terminal the bar writes nothing at all.
TEST(ProgressBar, DisabledBarWritesNothing)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TProgressBar bar(10, stream, false);
    bar.Update(5);
    bar.Finish(10);
    EXPECT_EQ(std::ftell(stream), 0L);
    std::fclose(stream);
}

TEST(ProgressBar, EnabledBarRedrawsInPlaceAndEndsTheLine)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TProgressBar bar(10, stream, true);
    bar.Update(5);
    bar.Finish(10);
    std::rewind(stream);
    std::string text(512, '\0');
    // Trimmed to the bytes read, so back() is the last one written.
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    EXPECT_EQ(text.front(), '\r');
    EXPECT_NE(text.find(" 10/10 runs"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}
