/*
 * Checks the summary, which has one line for each run, in both directions. SummaryRunRow is
 * compared with whole expected lines, where a step that a run does not give is an empty cell.
 * TSummaryRow then writes outcomes as cells and reads them back, and its reader has to turn down
 * texts that differ from the written form in one detail.
 */
#include "tables/Summary.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace zirpax::experiment;
using namespace zirpax::tables;

namespace {

// Anton is fixed at 0,0 and the run at 50 steps, so a test names only what it varies.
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
    // Berta's step, the half step and the step of the peak are left unset, while the peak itself
    // keeps its default of 0.
    const TRunOutcome never{.Final = {{0, 0, 2, 96}, false}, .LastStep = 50};
    const TConfiguration c = Configuration(100, 59, 59);
    EXPECT_EQ(SummaryHeader(), "point,seed,persons,anton_x,anton_y,berta_x,berta_y,run,"
                               "berta_step,carriers,deniers,passive,untouched,last_step,stopped,"
                               "half_step,peak_deniers,peak_deniers_step,denial_majority\n");
    EXPECT_EQ(SummaryRunRow(5, 7, c, 3, reached),
              "5,7,100,0,0,59,59,3,12,90,5,0,3,12,1,7,5,12,0\n");
    // Three cells are empty: berta_step, half_step and peak_deniers_step. The peak between the
    // last two is still written as 0, since it is a count and not a step.
    EXPECT_EQ(SummaryRunRow(0, 7, c, 4, never), "0,7,100,0,0,59,59,4,,0,0,2,96,50,0,,0,,0\n");
}

// A run's outcome cells read back give the outcome that wrote them; anything the
// writing never gives is refused.
TEST(SummaryRow, CellsReadBackAsTheOutcomeThatWroteThem)
{
    // Between them the outcomes cover a stopped run, one that gives no steps, and one with a
    // denial majority but no half step, so that set and empty cells are both read back.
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
        // WriteCells puts a comma before its first cell, because it continues a row that already
        // has the run's columns.
        TSummaryRow{outcome}.WriteCells(cells);
        ASSERT_TRUE(cells.starts_with(','));
        // ReadCells expects the cells without that leading comma.
        const std::optional<TSummaryRow> row = TSummaryRow::ReadCells(cells.substr(1));
        // Has to end the test on failure, as the next line dereferences the row.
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
