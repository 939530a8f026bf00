#include "tables/Sensitivity.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using zirpax::sensitivity::TSensitivityRow;

// Four decimals; an outcome has no step; an index or noise share that is NaN (an output
// that did not vary, a single run) is an empty cell.
TEST(SensitivityTable, FiguresWithFourDecimalsAndNaNLeftEmpty)
{
    const double nan = std::nan("");
    const std::vector<TSensitivityRow> rows{
        {"berta_step", std::nullopt, "persons", {{0.5, {0.25, 0.75}}, {0.6, {0.5, 1.0}}}, 0.125},
        {"deniers_share", 10, "anton", {{nan, {nan, nan}}, {nan, {nan, nan}}}, nan},
        {"carriers_share", 20, "berta", {{-0.00004, {-0.1, 0.2}}, {1.23456, {1, 2}}}, 0.99999},
    };
    EXPECT_EQ(zirpax::tables::SensitivityTable(rows),
              "output,step,factor,first,first_low,first_high,total,total_low,total_high,"
              "noise_share\n"
              "berta_step,,persons,0.5000,0.2500,0.7500,0.6000,0.5000,1.0000,0.1250\n"
              "deniers_share,10,anton,,,,,,,\n"
              "carriers_share,20,berta,-0.0000,-0.1000,0.2000,1.2346,1.0000,2.0000,1.0000\n");
}
