/*
 * Checks the exact text of the CSV header and rows, including that rows are appended to what the
 * string already holds.
 */
#include "batch/CsvWriter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::batch;

TEST(CsvWriter, HeaderNamesTheColumnsInOrder)
{
    EXPECT_EQ(CsvHeader, "seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,carriers,deniers,"
                         "passive,untouched,berta_reached\n");
}

TEST(CsvWriter, OneRowPerStepNumberedFromOne)
{
    const std::vector<TStepCounts> steps{
        {0, 0, 1, 1797, false},
        {12, 0, 0, 1786, false},
        {1700, 98, 0, 0, true},
    };
    TExperiment e;
    // The largest 64-bit seed, and below a run number of 2^32, which would turn into 0 if it
    // passed through 32 bits.
    e.Seed = 18446744073709551615u;
    e.Persons = 1800;
    e.AntonX = 12;
    e.AntonY = 0;
    e.BertaX = 59;
    e.BertaY = 3;
    std::string out = "existing\n";
    AppendCsvRows(out, e, 4294967296u, steps);
    // The step column comes from the position in the vector, and the flag is written as 0 or 1.
    EXPECT_EQ(out, "existing\n"
                   "18446744073709551615,1800,12,0,59,3,4294967296,1,0,0,1,1797,0\n"
                   "18446744073709551615,1800,12,0,59,3,4294967296,2,12,0,0,1786,0\n"
                   "18446744073709551615,1800,12,0,59,3,4294967296,3,1700,98,0,0,1\n");
}

TEST(CsvWriter, NoStepsNoRows)
{
    std::string out;
    AppendCsvRows(out, TExperiment{}, 2, {});
    EXPECT_TRUE(out.empty());
}
