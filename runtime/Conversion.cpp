/*
 * Turns text into 32-bit integers and integers into text. TryStrToInt drops leading spaces, picks
 * the base from the prefix and passes the remaining digits to ParseHex or ParseDecimal; StrToInt
 * turns its false into an exception. Both parsers assign value only after their last check, so a
 * failed call leaves the caller's variable untouched.
 */
#include "Conversion.h"

#include <charconv>
#include <limits>

namespace zirpax {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseDecimal(std::string_view digits, bool negative, std::int32_t& value)
{
    if (digits.empty())
        return false;
    // Accumulate as a negative number: the range reaches one further below zero.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t acc = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        acc = acc * 10 - (c - '0');
        // Checked after each digit, so acc stays near the 32-bit range and the 64-bit multiply
        // cannot overflow, however long the text.
        if (acc < lowest)
            return false;
    }
    // "2147483648" passes the loop as -2147483648 and is refused here, while "-2147483648" is
    // accepted.
    if (!negative && -acc > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(negative ? acc : -acc);
    return true;
}

bool ParseHex(std::string_view digits, std::int32_t& value)
{
    if (digits.empty())
        return false;
    std::uint64_t acc = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        acc = acc * 16 + static_cast<std::uint64_t>(d);
        // Limits the value, not the length: leading zeros may exceed eight digits.
        if (acc > 0xFFFFFFFFu)
            return false;
    }
    // Keeps the bits: "$FFFFFFFF" gives -1.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(acc));
    return true;
}

} // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    if (rest.empty())
        return false;

    if (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X')
        return ParseHex(rest.substr(1), value);
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        return ParseHex(rest.substr(2), value);

    bool negative = false;
    // Takes one sign only; in "--5" the second reaches ParseDecimal and fails as a non-digit.
    if (rest.front() == '+' || rest.front() == '-') {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    return ParseDecimal(rest, negative, value);
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

std::string IntToStr(std::int64_t value)
{
    // The longest result, "-9223372036854775808", has 20 characters, so to_chars always has room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace zirpax
