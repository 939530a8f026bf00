#pragma once

#include <string>
#include <string_view>

namespace zirpax {

// A user's text for a message, in single quotes, its control characters shown as
// escapes (\r, \n, \t, \xNN), so that a message stays one line of plain text.
std::string Quoted(std::string_view text);
// The same without the quotes, for a file's name before a colon.
std::string Escaped(std::string_view text);

} // namespace zirpax
