// Checks StrToInt against a second, independent reading of its grammar: a regular
// expression for the syntax and arithmetic on 64-bit numbers for the value.
#include "runtime/Conversion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>

namespace {

const std::regex Grammar(R"(^ *(?:([+-]?)([0-9]+)|(?:\$|x|X|0x|0X)([0-9A-Fa-f]+))$)");

std::string WithoutLeadingZeros(const std::string& digits)
{
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

std::optional<std::int32_t> Expected(const std::string& text)
{
    std::smatch m;
    if (!std::regex_match(text, m, Grammar))
        return std::nullopt;
    if (m[2].matched) {
        const std::string digits = WithoutLeadingZeros(m[2].str());
        if (digits.size() > 10)
            return std::nullopt;
        long long v = std::strtoll(digits.c_str(), nullptr, 10);
        if (m[1].str() == "-")
            v = -v;
        if (v < INT32_MIN || v > INT32_MAX)
            return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    const std::string digits = WithoutLeadingZeros(m[3].str());
    if (digits.size() > 8)
        return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(std::strtoull(digits.c_str(), nullptr, 16));
    return static_cast<std::int32_t>(bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = Expected(text);
    try {
        const std::int32_t value = zirpax::StrToInt(text);
        if (!expected || *expected != value)
            std::abort(); // accepted a text outside the grammar, or misread it
    } catch (const zirpax::EConvertError& e) {
        if (expected)
            std::abort(); // refused a text of the grammar
        // what() is a C string, so a NUL in the text ends the message there.
        const std::string message = "'" + text + "' is not a valid integer value";
        if (std::strcmp(e.what(), message.c_str()) != 0)
            std::abort();
    }
    return 0;
}
