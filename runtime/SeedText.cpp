#include "SeedText.h"

#include "Decimal.h"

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
    std::uint64_t value = 0;
    switch (ReadDecimal(text, value)) {
    case TDecimalFault::None:
        return value;
    case TDecimalFault::Empty:
        // An unset shell variable must not pass for a seed.
        fault = "empty value";
        break;
    case TDecimalFault::NotWhole:
        fault = Refused(text, "is not a whole number");
        break;
    case TDecimalFault::TooLarge:
        fault = Refused(text, "is not in 0.." +
                                  std::to_string(std::numeric_limits<std::uint64_t>::max()));
        break;
    }
    return std::nullopt;
}

} // namespace zirpax
