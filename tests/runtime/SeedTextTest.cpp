/*
 * Runs the seed reader over a table of texts. Each row pairs a text with the number it must give,
 * or with no number and the exact message left in the fault string, so one loop checks both
 * outcomes.
 */
#include "runtime/SeedText.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using zirpax::SeedValue;

namespace {

struct TSeedCase
{
    const char* Text;
    // Empty when the text must be refused. Zero cannot stand for refusal, as "0" is a seed like
    // the others.
    std::optional<std::uint64_t> Seed;
    const char* Fault;
};

} // namespace

TEST(SeedText, ReadsDecimalSeedsOfSixtyFourBitsAndRefusesAllElse)
{
    const TSeedCase cases[] = {
        {"0", 0u, ""},
        {"7", 7u, ""},
        {"0042", 42u, ""}, // decimal, never octal
        {"18446744073709551615", 18446744073709551615u, ""},
        {"000000000000000000000000018446744073709551615", 18446744073709551615u, ""},
        {"", std::nullopt, "empty value"},
        {"18446744073709551616", std::nullopt,
         "'18446744073709551616' is not in 0..18446744073709551615"},
        {"99999999999999999999999", std::nullopt,
         "'99999999999999999999999' is not in 0..18446744073709551615"},
        {"-1", std::nullopt, "'-1' is not a whole number"},
        {"+1", std::nullopt, "'+1' is not a whole number"},
        {" 1", std::nullopt, "' 1' is not a whole number"},
        {"1 ", std::nullopt, "'1 ' is not a whole number"},
        {"1e3", std::nullopt, "'1e3' is not a whole number"},
        {"0x10", std::nullopt, "'0x10' is not a whole number"},
        {"1.0", std::nullopt, "'1.0' is not a whole number"},
        {"sieben", std::nullopt, "'sieben' is not a whole number"},
        {"\xd9\xa3", std::nullopt, "'\xd9\xa3' is not a whole number"}, // an Arabic-Indic 3
    };
    for (const TSeedCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Made anew for each row, so the message of a refused text cannot carry over into the
        // check of the next one.
        std::string fault;
        EXPECT_EQ(SeedValue(c.Text, fault), c.Seed);
        EXPECT_EQ(fault, c.Fault);
    }
}
