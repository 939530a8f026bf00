/*
 * Checks the long-format statistics text: one line for each statistic of each output, led by the
 * columns of its point. The tests add hand-made run outcomes to a TOutcomeStatistics, turn it into
 * text with StatisticsRows and compare either one output's lines, picked out by RowsOf, or short
 * stretches of the whole block. The last, parameterised test checks the number format by itself,
 * by reading each text back as a double.
 */
#include "tables/Statistics.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

using namespace zirpax::experiment;
using namespace zirpax::tables;

namespace {

// The rows of one output, the point's columns left off.
std::string RowsOf(const std::string& block, const std::string& prefix, const std::string& output)
{
    std::string rows;
    std::size_t at = 0;
    // The block has to end in a newline. Without one, find would give npos, and npos + 1 wraps to
    // 0, which starts again at the first line.
    while (at < block.size()) {
        const std::size_t end = block.find('\n', at);
        const std::string line = block.substr(at, end - at);
        // The comma after the output's name keeps longer names out: "peak_deniers," does not match
        // a peak_deniers_step line.
        if (line.starts_with(prefix + output + ","))
            rows += line.substr(prefix.size()) + '\n';
        at = end + 1;
    }
    // Empty when no line matches, so a missing output shows as a failed comparison.
    return rows;
}

} // namespace

TEST(Statistics, HeaderIsLong)
{
    EXPECT_EQ(StatisticsHeader(),
              "point,seed,persons,anton_x,anton_y,berta_x,berta_y,output,statistic,value\n");
}

// A step's figures are over the runs that give it, with both counts written; every
// figure at full precision, a whole number without a point.
TEST(Statistics, StepsCountBothRunsAndValues)
{
    // The same 100 persons and 50 steps as in the configuration given to StatisticsRows below.
    TOutcomeStatistics statistics(100, 50);
    // The counts of each outcome add up to 98, the persons without Anton and Berta: here 90 + 8,
    // then 8 + 80 + 10, then 2 + 96.
    statistics.Add({.BertaStep = 10,
                    .Final = {{90, 8, 0, 0}, true},
                    .LastStep = 10,
                    .Stopped = true,
                    .HalfStep = 6,
                    .PeakDeniers = 8,
                    .PeakDeniersStep = 10});
    statistics.Add({.BertaStep = 20,
                    .Final = {{8, 80, 0, 10}, true},
                    .LastStep = 50,
                    .PeakDeniers = 80,
                    .PeakDeniersStep = 44,
                    .DenialMajority = true});
    // Gives no step for Berta, the half or the peak, so it counts among the runs but not among the
    // values of those outputs.
    statistics.Add({.Final = {{0, 0, 2, 96}, false}, .LastStep = 50});
    const std::string block = StatisticsRows(4, 3, {{100, 0, 0, 1, 2}, 50}, statistics);
    const std::string prefix = "4,3,100,0,0,1,2,";
    // The values are 10 and 20. The percentiles interpolate between them: p10 is 10 + 0.1 * 10 =
    // 11 and p90 is 10 + 0.9 * 10 = 19.
    EXPECT_EQ(RowsOf(block, prefix, "berta_step"), "berta_step,runs,3\n"
                                                   "berta_step,values,2\n"
                                                   "berta_step,mean,15\n"
                                                   "berta_step,median,15\n"
                                                   "berta_step,p10,11\n"
                                                   "berta_step,p90,19\n");
    // Only the first run gives a half step, so mean, median and both percentiles are that single
    // 6.
    EXPECT_EQ(RowsOf(block, prefix, "half_step"), "half_step,runs,3\n"
                                                  "half_step,values,1\n"
                                                  "half_step,mean,6\n"
                                                  "half_step,median,6\n"
                                                  "half_step,p10,6\n"
                                                  "half_step,p90,6\n");
    // A count never misses a value, so it has no "values" row; 98 / 3 and 1 / 3 keep
    // every digit a double holds.
    EXPECT_NE(
        block.find(prefix + "carriers,runs,3\n" + prefix + "carriers,mean,32.666666666666664\n"),
        std::string::npos)
        << block;
    // A flag is averaged as 0 or 1: one run of three has a denial majority.
    EXPECT_NE(block.find(prefix + "denial_majority,mean,0.3333333333333333\n"), std::string::npos)
        << block;
    // No reached precision was passed to StatisticsRows, so no output may have such a row.
    EXPECT_EQ(block.find("precision_pct"), std::string::npos);
}

TEST(Statistics, NoRunGivingAStepLeavesItsFiguresEmpty)
{
    TOutcomeStatistics statistics(10, 5);
    statistics.Add({.Final = {{0, 0, 1, 7}, false}, .LastStep = 5});
    const std::string block = StatisticsRows(0, 1, {{10, 0, 0, 5, 5}, 5}, statistics);
    const std::string prefix = "0,1,10,0,0,5,5,";
    // The rows stay in place with an empty value, so every point has the same lines; only the two
    // counts are numbers.
    EXPECT_EQ(RowsOf(block, prefix, "peak_deniers_step"), "peak_deniers_step,runs,1\n"
                                                          "peak_deniers_step,values,0\n"
                                                          "peak_deniers_step,mean,\n"
                                                          "peak_deniers_step,median,\n"
                                                          "peak_deniers_step,p10,\n"
                                                          "peak_deniers_step,p90,\n");
    // Without deniers the peak is 0, a true maximum, given by every run.
    EXPECT_NE(block.find(prefix + "peak_deniers,mean,0\n"), std::string::npos) << block;
}

// With --runs auto the precision reached follows the figures of the outcome it was set on.
TEST(Statistics, PrecisionReachedFollowsItsOutcome)
{
    // A single run with 6 carriers, so the carriers' p90 expected below is 6 as well.
    TOutcomeStatistics statistics(10, 5);
    statistics.Add({.Final = {{6, 0, 1, 1}, false}, .LastStep = 5});
    const std::string block =
        StatisticsRows(2, 1, {{10, 0, 0, 5, 5}, 5}, statistics, TReachedPrecision{1, 4.25});
    // The text spans the end of carriers and the start of deniers, which pins the precision row
    // between the two. The outcome number 1 given above is what puts it after carriers.
    EXPECT_NE(block.find("2,1,10,0,0,5,5,carriers,p90,6\n2,1,10,0,0,5,5,carriers,precision_pct,"
                         "4.25\n2,1,10,0,0,5,5,deniers,runs,1\n"),
              std::string::npos)
        << block;
    // The first and the last occurrence are the same, so there is only one; the check before has
    // shown that there is one at all.
    EXPECT_EQ(block.find("precision_pct"), block.rfind("precision_pct"));
}

// A number and the exact text expected for it.
struct TShortestCase
{
    const char* Name;
    double Value;
    // Empty for NaN, which is how a missing figure is written.
    const char* Text;
};

// Shows the case's name in a failure instead of the bytes of the struct; found through the
// argument's type.
void PrintTo(const TShortestCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ShortestTextTest : public testing::TestWithParam<TShortestCase>
{
};

TEST_P(ShortestTextTest, ReadsBackAsTheSameDouble)
{
    const TShortestCase& c = GetParam();
    EXPECT_EQ(ShortestText(c.Value), c.Text);
    // NaN is left out because std::stod throws on an empty text, and NaN would not equal itself
    // anyway.
    if (!std::isnan(c.Value)) {
        // Exact equality on purpose: the text may be short, but no bit of the double may be lost.
        // 0.3333333333333333 still reads back as 1.0 / 3.
        EXPECT_EQ(std::stod(c.Text), c.Value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, ShortestTextTest,
    testing::Values(TShortestCase{"Whole", 3.0, "3"}, TShortestCase{"Zero", 0.0, "0"},
                    TShortestCase{"Tenth", 0.1, "0.1"},
                    TShortestCase{"Third", 1.0 / 3, "0.3333333333333333"},
                    TShortestCase{"Large", 123456789012.0, "123456789012"},
                    TShortestCase{"Small", 1e-7, "1e-07"},
                    TShortestCase{"NaN", std::numeric_limits<double>::quiet_NaN(), ""}),
    [](const testing::TestParamInfo<TShortestCase>& p) { return p.param.Name; });
