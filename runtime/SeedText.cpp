#include "SeedText.h"

#include <algorithm>
#include <limits>

namespace zirpax {

namespace {

// The text in single quotes, then the reason. Appended piece by piece: GCC 12 warns
// falsely about overlapping copies in a chain of string additions.
std::string Refused(std::string_view text, std::string_view why)
{
    std::string message = "'";
    message.append(text);
    message.append("' ");
    message.append(why);
    return message;
}

} // namespace

std::optional<std::uint64_t> SeedValue(std::string_view text, std::string& fault)
{
    // An unset shell variable must not pass for a seed.
    if (text.empty()) {
        fault = "empty value";
        return std::nullopt;
    }
    if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        fault = Refused(text, "is not a whole number");
        return std::nullopt;
    }
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) {
            fault = Refused(text, "is not in 0.." + std::to_string(max));
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace zirpax
