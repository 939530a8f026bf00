#include "tables/Summary.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace zirpax::experiment;
using namespace zirpax::tables;

namespace {

TConfiguration Configuration(int persons, int bertaX, int bertaY)
{
    return {{persons, 0, 0, bertaX, bertaY}, 50};
}

} // namespace

TEST(Summary, RunLineLeavesAStepEmptyWhereTheRunGivesNone)
{
    const TRunOutcome reached{.BertaStep = 12,
                              .Final = {{90, 5, 0, 3}, true},
                              .LastStep = 12,
                              .Stopped = true,
                              .HalfStep = 7,
                              .PeakDeniers = 5,
                              .PeakDeniersStep = 12};
    const TRunOutcome never{.Final = {{0, 0, 2, 96}, false}, .LastStep = 50};
    const TConfiguration c = Configuration(100, 59, 59);
    EXPECT_EQ(SummaryHeader(), "seed,persons,anton_x,anton_y,berta_x,berta_y,run,statistic,"
                               "berta_step,carriers,deniers,passive,untouched,last_step,stopped,"
                               "half_step,peak_deniers,peak_deniers_step,denial_majority\n");
    EXPECT_EQ(SummaryRunRow(7, c, 3, reached), "7,100,0,0,59,59,3,,12,90,5,0,3,12,1,7,5,12,0\n");
    EXPECT_EQ(SummaryRunRow(7, c, 4, never), "7,100,0,0,59,59,4,,,0,0,2,96,50,0,,0,,0\n");
}

// A 0/1 column's mean is the share of runs; a step column counts only the runs that
// give it.
TEST(Summary, StatisticsOverRunsWithStepsOnlyWhereGiven)
{
    TOutcomeStatistics statistics(100, 50);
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
    statistics.Add({.Final = {{0, 0, 2, 96}, false}, .LastStep = 50});
    // clang-format off
    EXPECT_EQ(SummaryStatisticsRows(3, Configuration(100, 1, 2), statistics),
              "3,100,0,0,1,2,,runs,2,3,3,3,3,3,3,1,3,2,3\n"
              "3,100,0,0,1,2,,mean,15.00,32.67,29.33,0.67,35.33,36.67,0.33,6.00,29.33,27.00,0.33\n"
              "3,100,0,0,1,2,,median,15.00,8.00,8.00,0.00,10.00,50.00,0.00,6.00,8.00,27.00,0.00\n"
              "3,100,0,0,1,2,,p10,11.00,1.60,1.60,0.00,2.00,18.00,0.00,6.00,1.60,13.40,0.00\n"
              "3,100,0,0,1,2,,p90,19.00,73.60,65.60,1.60,78.80,50.00,0.80,6.00,65.60,40.60,0.80\n");
    // clang-format on
}

TEST(Summary, NoRunReachingBertaLeavesItsFiguresEmpty)
{
    TOutcomeStatistics statistics(10, 5);
    statistics.Add({.Final = {{0, 0, 1, 7}, false}, .LastStep = 5});
    const std::string block = SummaryStatisticsRows(0, TConfiguration{}, statistics);
    EXPECT_NE(block.find(",,runs,0,1,1,1,1,1,1,0,1,0,1\n"), std::string::npos) << block;
    EXPECT_NE(block.find(",,mean,,0.00,0.00,1.00,7.00,5.00,0.00,,0.00,,0.00\n"), std::string::npos)
        << block;
}

// A run's outcome cells read back give the outcome that wrote them; anything the
// writing never gives is refused.
TEST(SummaryRow, CellsReadBackAsTheOutcomeThatWroteThem)
{
    const TRunOutcome outcomes[] = {
        {.BertaStep = 12,
         .Final = {{90, 5, 0, 3}, true},
         .LastStep = 12,
         .Stopped = true,
         .HalfStep = 7,
         .PeakDeniers = 5,
         .PeakDeniersStep = 12},
        {.Final = {{0, 0, 2, 96}, false}, .LastStep = 50},
        {.BertaStep = 3,
         .Final = {{8, 80, 0, 10}, true},
         .LastStep = 50,
         .PeakDeniers = 80,
         .PeakDeniersStep = 44,
         .DenialMajority = true},
    };
    for (const TRunOutcome& outcome : outcomes) {
        std::string cells;
        TSummaryRow{outcome}.WriteCells(cells);
        ASSERT_TRUE(cells.starts_with(','));
        const std::optional<TSummaryRow> row = TSummaryRow::ReadCells(cells.substr(1));
        ASSERT_TRUE(row) << cells;
        EXPECT_EQ(row->Outcome, outcome) << cells;
    }
    // clang-format off
    const char* refused[] = {
        "12,90,5,0,3,12,1,7,5,12",         // a cell short
        "12,90,5,0,3,12,1,7,5,12,0,0",     // a cell more
        "12,90,,0,3,12,1,7,5,12,0",        // a count no run leaves empty
        "12,90,5,0,3,,1,7,5,12,0",         // the last step
        "12,90,5,0,3,12,2,7,5,12,0",       // stopped is 0 or 1
        "12,90,5,0,3,12,1,7,5,12,3",       // so is denial_majority
        "012,90,5,0,3,12,1,7,5,12,0",      // a leading zero
        "12,90,5,0,3,12,1,7,5,12,-0",
        "12,4294967296,5,0,3,12,1,7,5,12,0", // beyond a count
        "12,90,5,0,3,12,1,7,5,12,0,",
    };
    // clang-format on
    for (const char* cells : refused)
        EXPECT_FALSE(TSummaryRow::ReadCells(cells)) << cells;
}

TEST(SummaryRow, StatisticsRowsHaveAnEmptyRunCell)
{
    EXPECT_TRUE(TSummaryRow::IsStatistics("7,100,0,0,59,59,,mean,1.00"));
    EXPECT_TRUE(TSummaryRow::IsStatistics("7,100,0,0,59,59,,precision_pct,,2.00"));
    EXPECT_FALSE(TSummaryRow::IsStatistics("7,100,0,0,59,59,3,,12,90,5,0,3,12,1,7,5,12,0"));
    EXPECT_FALSE(TSummaryRow::IsStatistics("7,100,0,0,59"));
}
