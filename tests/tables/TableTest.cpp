/*
 * Checks the text of the step table: the header's columns, and the rows AppendRows makes from a
 * run's step counts, numbered by their place in the vector.
 */
#include "tables/Table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::experiment;
using namespace zirpax::tables;

TEST(Table, HeaderNamesTheColumnsInOrder)
{
    EXPECT_EQ(TableHeader, "seed,persons,anton_x,anton_y,berta_x,berta_y,run,step,carriers,deniers,"
                           "passive,untouched,berta_reached\n");
}

TEST(Table, OneRowPerStepNumberedFromOne)
{
    const std::vector<TStepCounts> steps{
        {{0, 0, 1, 1797}, false},
        {{12, 0, 0, 1786}, false},
        {{1700, 98, 0, 0}, true},
    };
    const TConfiguration c{{1800, 12, 0, 59, 3}, 3};
    std::string out = "existing\n";
    // Seed 2^64 - 1 and run 2^32 do not fit in 32 bits, so a narrower type on the way would change
    // the digits. The text already in out must stay in front.
    AppendRows(out, 18446744073709551615u, c, 4294967296u, steps);
    EXPECT_EQ(out, "existing\n"
                   "18446744073709551615,1800,12,0,59,3,4294967296,1,0,0,1,1797,0\n"
                   "18446744073709551615,1800,12,0,59,3,4294967296,2,12,0,0,1786,0\n"
                   "18446744073709551615,1800,12,0,59,3,4294967296,3,1700,98,0,0,1\n");
}

TEST(Table, NoStepsNoRows)
{
    std::string out;
    AppendRows(out, 1, TConfiguration{}, 2, {});
    EXPECT_TRUE(out.empty());
}
