#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zirpax {

// Raised when a text is not a whole number; the message names the text.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Text to a signed 32-bit number. Accepts leading spaces, then either an optional
// sign with decimal digits, or a hexadecimal number after "$", "x", "X", "0x" or "0X"
// (no sign; values up to FFFFFFFF stand for the signed number of the same bits).
// Nothing may follow the digits. Anything else throws EConvertError with the message
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// Like StrToInt, but reports failure instead of throwing.
bool TryStrToInt(std::string_view text, std::int32_t& value);

// Decimal digits, with a leading "-" for negative numbers only.
std::string IntToStr(std::int64_t value);

} // namespace zirpax
