#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace zirpax {

// `value` with `decimals` digits after a point, whatever the C library's locale (which
// Qt's start sets from the environment, and which would put a comma there): the bytes
// of printf's %.Nf in the C locale.
inline std::string FixedText(double value, int decimals)
{
    char text[64];
    const auto [end, fault] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (fault != std::errc{})
        return "nan"; // beyond 10^60: no count or share of ours gets there
    return std::string(text, end);
}

} // namespace zirpax
