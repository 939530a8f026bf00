/*
 * Pins down which texts StrToInt and TryStrToInt read as a 32-bit integer and how IntToStr writes
 * numbers out. Two tables, of accepted and refused texts, drive the loops; each row goes through
 * both readers, so the throwing one and the one returning a bool must agree on it.
 */
#include "runtime/Conversion.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

using zirpax::EConvertError;
using zirpax::IntToStr;
using zirpax::StrToInt;

namespace {

struct Valid
{
    const char* text;
    std::int32_t value;
};

// Leading spaces are skipped, and a sign may precede decimal digits only. Hex digits fill all 32
// bits and are taken as two's complement, so $80000000 is INT_MIN and $FFFFFFFF is -1, while
// decimal 2147483648 is refused.
const Valid ValidTexts[] = {
    {"0", 0},
    {"1800", 1800},
    {"-3", -3},
    {"+42", 42},
    {"007", 7},
    {" 100", 100},
    {"    59", 59},
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"+2147483647", INT_MAX},
    {"-0", 0},
    {"$10", 16},
    {"x10", 16},
    {"X1f", 31},
    {"0x1F", 31},
    {"0XaBc", 0xABC},
    {"$7FFFFFFF", INT_MAX},
    {"$80000000", INT_MIN},
    {"$FFFFFFFF", -1},
    {"$00000000FF", 255},
    {"  $ff", 255},
};

const char* const InvalidTexts[] = {
    "",
    " ",
    "abc",
    "100 ",
    "1 0",
    "12a",
    "+",
    "-",
    "--1",
    "+-1",
    "2147483648",
    "-2147483649",
    "99999999999999999999",
    "$",
    "0x",
    "x",
    "$100000000",
    "$G",
    "-$10",
    "+$10",
    "-0x10",
    "00x10",
    "\t5",
    "5\n",
    "1.5",
    "1e3",
    "１２", // full-width digits are not ASCII digits
};

} // namespace

TEST(StrToInt, AcceptsEveryFormOfWholeNumber)
{
    for (const Valid& v : ValidTexts) {
        SCOPED_TRACE(std::string("text: \"") + v.text + "\"");
        EXPECT_EQ(StrToInt(v.text), v.value);
        // A start value that no row expects, so a reader that returned true without storing its
        // result would fail the next check.
        std::int32_t value = 12345;
        EXPECT_TRUE(zirpax::TryStrToInt(v.text, value));
        EXPECT_EQ(value, v.value);
    }
}

TEST(StrToInt, RejectsEverythingElseNamingTheText)
{
    for (const char* text : InvalidTexts) {
        SCOPED_TRACE(std::string("text: \"") + text + "\"");
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
        std::int32_t value = 12345;
        EXPECT_FALSE(zirpax::TryStrToInt(text, value));
    }
}

TEST(StrToInt, ErrorNamesTheWholeTextAsGiven)
{
    EXPECT_THROW(StrToInt("abc"), EConvertError);
    try {
        StrToInt(" 100 ");
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "' 100 ' is not a valid integer value");
    }
}

TEST(StrToInt, EmbeddedNulIsNotANumber)
{
    // The explicit length 3 keeps the NUL in the view; built from the pointer alone, it would end
    // at "12", a valid number.
    EXPECT_THROW(StrToInt(std::string_view("12\0", 3)), EConvertError);
}

TEST(IntToStr, WritesPlainDecimalDigits)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(1800), "1800");
    EXPECT_EQ(IntToStr(65535), "65535");
    EXPECT_EQ(IntToStr(-59), "-59");
    // The magnitude of INT_MIN is one more than INT_MAX, so negating it in 32 bits would overflow.
    EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}

TEST(IntToStr, RoundTripsThroughStrToInt)
{
    for (std::int32_t v : {INT_MIN, -1000000, -1, 0, 1, 59, 5000, INT_MAX})
        EXPECT_EQ(StrToInt(IntToStr(v)), v);
}
