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

TEST(Summary, RunLineLeavesTheStepEmptyWhenBertaWasNeverReached)
{
    const TRunOutcome reached{12, {{90, 5, 0, 3}, true}};
    const TRunOutcome never{std::nullopt, {{0, 0, 2, 96}, false}};
    const TConfiguration c = Configuration(100, 59, 59);
    EXPECT_EQ(SummaryHeader(), "seed,persons,anton_x,anton_y,berta_x,berta_y,run,statistic,"
                               "berta_step,carriers,deniers,passive,untouched\n");
    EXPECT_EQ(SummaryRunRow(7, c, 3, reached), "7,100,0,0,59,59,3,,12,90,5,0,3\n");
    EXPECT_EQ(SummaryRunRow(7, c, 4, never), "7,100,0,0,59,59,4,,,0,0,2,96\n");
}

TEST(Summary, StatisticsOverRunsWithBertaStepOnlyWhereReached)
{
    TOutcomeStatistics statistics(100, 50);
    statistics.Add({10, {{90, 8, 0, 0}, true}});
    statistics.Add({20, {{80, 10, 0, 8}, true}});
    statistics.Add({std::nullopt, {{0, 0, 2, 96}, false}});
    // clang-format off
    EXPECT_EQ(SummaryStatisticsRows(3, Configuration(100, 1, 2), statistics),
              "3,100,0,0,1,2,,runs,2,3,3,3,3\n"
              "3,100,0,0,1,2,,mean,15.00,56.67,6.00,0.67,34.67\n"
              "3,100,0,0,1,2,,median,15.00,80.00,8.00,0.00,8.00\n"
              "3,100,0,0,1,2,,p10,11.00,16.00,1.60,0.00,1.60\n"
              "3,100,0,0,1,2,,p90,19.00,88.00,9.60,1.60,78.40\n");
    // clang-format on
}

TEST(Summary, NoRunReachingBertaLeavesItsFiguresEmpty)
{
    TOutcomeStatistics statistics(10, 5);
    statistics.Add({std::nullopt, {{0, 0, 1, 7}, false}});
    const std::string block = SummaryStatisticsRows(0, TConfiguration{}, statistics);
    EXPECT_NE(block.find(",,runs,0,1,1,1,1\n"), std::string::npos) << block;
    EXPECT_NE(block.find(",,mean,,0.00,0.00,1.00,7.00\n"), std::string::npos) << block;
}
