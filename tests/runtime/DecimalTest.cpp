/*
 * Runs ReadDecimal over a table of texts, each with the fault and the value expected, then over a
 * 16-bit target to show that the limit follows the type of the variable passed in.
 */
#include "runtime/Decimal.h"

#include <cstdint>

#include <gtest/gtest.h>

using namespace zirpax;

// The one reader of every number: decimal whatever the leading zeros, digits only, and
// a value beyond the type refused, not wrapped.
TEST(Decimal, ReadsDigitsOnlyAsDecimalAndRefusesOverflow)
{
    struct TCase
    {
        const char* Text;
        TDecimalFault Fault;
        // What the variable must hold after the call; in the rows with a fault this is the 0 it
        // started with.
        std::uint64_t Value;
    };
    // clang-format off
    const TCase cases[] = {
        {"0",                     TDecimalFault::None,     0},
        {"0100",                  TDecimalFault::None,     100},
        {"09",                    TDecimalFault::None,     9},
        {"18446744073709551615",  TDecimalFault::None,     18446744073709551615u},
        {"018446744073709551615", TDecimalFault::None,     18446744073709551615u},
        {"18446744073709551616",  TDecimalFault::TooLarge, 0},
        {"",                      TDecimalFault::Empty,    0},
        {"-1",                    TDecimalFault::NotWhole, 0},
        {"+1",                    TDecimalFault::NotWhole, 0},
        {" 1",                    TDecimalFault::NotWhole, 0},
        {"1e3",                   TDecimalFault::NotWhole, 0},
        {"0x10",                  TDecimalFault::NotWhole, 0},
    };
    // clang-format on
    for (const TCase& c : cases) {
        std::uint64_t value = 0;
        EXPECT_EQ(ReadDecimal(c.Text, value), c.Fault) << c.Text;
        EXPECT_EQ(value, c.Value) << c.Text;
    }
    // Starts at 7 so that the 65535 seen next must come from the call. That value, 2^16 - 1, is
    // the largest that fits; 65536 is one too many, and the earlier 65535 has to survive the
    // refusal.
    std::uint16_t small = 7;
    EXPECT_EQ(ReadDecimal("65535", small), TDecimalFault::None);
    EXPECT_EQ(small, 65535u);
    EXPECT_EQ(ReadDecimal("65536", small), TDecimalFault::TooLarge);
    EXPECT_EQ(small, 65535u) << "left as it was";
}
