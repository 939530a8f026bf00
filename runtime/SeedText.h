#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zirpax {

// The seed of an experiment as both programs read it from their command lines:
// decimal digits only (no sign, no spaces, no exponent), 0..2^64-1. Gives the seed, or
// nothing and the reason in `fault`, one line that the caller puts after the option's
// name.
std::optional<std::uint64_t> SeedValue(std::string_view text, std::string& fault);

} // namespace zirpax
