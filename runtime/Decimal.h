#pragma once

#include <charconv>
#include <concepts>
#include <string_view>

namespace zirpax {

// Why a text is not a whole number of the wanted type.
enum class TDecimalFault
{
    None,
    Empty,
    NotWhole, // anything but the digits 0-9: a sign, a space, an exponent
    TooLarge  // beyond the type
};

// The one reader of every number the programs take from a command line or a file:
// decimal digits only, leading zeros decimal ("0100" is 100, never octal), and a value
// beyond the type refused rather than wrapped. `value` is set only when it succeeds.
template <std::unsigned_integral T> TDecimalFault ReadDecimal(std::string_view text, T& value)
{
    if (text.empty())
        return TDecimalFault::Empty;
    for (const char c : text)
        if (c < '0' || c > '9')
            return TDecimalFault::NotWhole;
    T read{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read, 10);
    if (error == std::errc::result_out_of_range)
        return TDecimalFault::TooLarge;
    if (error != std::errc() || end != text.data() + text.size())
        return TDecimalFault::NotWhole;
    value = read;
    return TDecimalFault::None;
}

} // namespace zirpax
