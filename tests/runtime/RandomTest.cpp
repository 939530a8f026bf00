#include "runtime/Conversion.h"

#include <gtest/gtest.h>

TEST(StrToInt, Smoke2) { EXPECT_EQ(zirpax::StrToInt("12"), 12); }
