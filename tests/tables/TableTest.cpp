/*
 * Checks the per-step table as it is written and as it is read back. AppendRows is given a run's
 * steps and adds one numbered line for each to the caller's text. TTableRow::Read takes the cells
 * after the run's columns and sorts them into good, not in the tool's form, or well formed with
 * counts that do not add up; a good row must come out of Write unchanged.
 */
#include "tables/Table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::experiment;
using namespace zirpax::tables;

TEST(Table, HeaderNamesTheColumnsInOrder)
{
    EXPECT_EQ(TableHeader, "point,seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,carriers,"
                           "deniers,passive,untouched,berta_reached\n");
}

TEST(Table, OneRowPerStepNumberedFromOne)
{
    // Each step's counts add up to 1798, the 1800 persons without Anton and Berta: 1 + 1797, 12 +
    // 1786 and 1700 + 98.
    const std::vector<TStepCounts> steps{
        {{0, 0, 1, 1797}, false},
        {{12, 0, 0, 1786}, false},
        {{1700, 98, 0, 0}, true},
    };
    const TConfiguration c{{1800, 12, 0, 59, 3}, 3};
    // Text that is already there shows that AppendRows adds to the string and does not replace it.
    std::string out = "existing\n";
    // The seed is the largest 64-bit value and the run number is 2^32, so a narrower type anywhere
    // on the way would change the cells.
    AppendRows(out, 6, 18446744073709551615u, c, 4294967296u, steps);
    EXPECT_EQ(out, "existing\n"
                   "6,18446744073709551615,1800,12,0,59,3,4294967296,1,0,0,1,1797,0\n"
                   "6,18446744073709551615,1800,12,0,59,3,4294967296,2,12,0,0,1786,0\n"
                   "6,18446744073709551615,1800,12,0,59,3,4294967296,3,1700,98,0,0,1\n");
}

TEST(Table, NoStepsNoRows)
{
    std::string out;
    AppendRows(out, 0, 1, TConfiguration{}, 2, {});
    EXPECT_TRUE(out.empty());
}

// What a table's row is read back as, after its run's columns, for 1798 ordinary persons:
// the step wherever the cells are ours, the counts only where they also add up.
TEST(TableRow, ReadsOnlyWhatTheToolWritesAndCountsThatAddUp)
{
    using TFault = TTableRow::TFault;
    // Cells to read, with the verdict and the step expected from them.
    struct TCase
    {
        const char* Cells;
        TFault Fault;
        // 0 where the cells are not ours. A row that fails only on its counts still gives its
        // step, so 4 is expected for "4,1700,97,0,0,1", whose counts add up to 1797.
        std::uint64_t Step;
    };
    // clang-format off
    const TCase cases[] = {
        {"3,1700,98,0,0,1",                 TFault::None,         3},
        {"1,0,0,1,1797,0",                  TFault::None,         1},
        {"03,1700,98,0,0,1",                TFault::NotOurs,      0}, // a leading zero
        {"+3,1700,98,0,0,1",                TFault::NotOurs,      0},
        {"3,1700,98,0,0",                   TFault::NotOurs,      0}, // a cell short
        {"3,1700,98,0,0,1,0",               TFault::NotOurs,      0}, // a cell more
        {"3,1700,98,,0,1",                  TFault::NotOurs,      0},
        {"3,1700,98,0,0,1 ",                TFault::NotOurs,      0},
        {"3,1700,98,0,0,1\r",               TFault::NotOurs,      0},
        {"3,18446744073709551616,98,0,0,1", TFault::NotOurs,      0},
        {"4,1700,97,0,0,1",                 TFault::DoesNotAddUp, 4},
        {"5,1700,98,0,0,2",                 TFault::DoesNotAddUp, 5},
        // counts whose sum wraps round to 1798
        {"6,18446744073709551615,1799,0,0,1", TFault::DoesNotAddUp, 6},
    };
    // clang-format on
    for (const TCase& c : cases) {
        // A new row for each case, so that a step left from the case before cannot pass for this
        // one's.
        TTableRow row;
        EXPECT_EQ(TTableRow::Read(c.Cells, 1798, row), c.Fault) << c.Cells;
        EXPECT_EQ(row.Step, c.Step) << c.Cells;
        // Only a good row is written back; the others have no form to return to.
        if (c.Fault != TFault::None)
            continue;
        std::string written;
        row.Write(written);
        // The cells are given without a newline, and Write ends the row with one.
        EXPECT_EQ(written, std::string(c.Cells) + "\n");
    }
}
