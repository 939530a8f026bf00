/*
 * Copies a text byte by byte, replacing control characters with visible escapes, and optionally
 * puts quotes around the result.
 */
#include "runtime/Quoted.h"

namespace zirpax {

std::string Quoted(std::string_view text)
{
    std::string quoted = "'";
    quoted.append(Escaped(text));
    quoted.append("'");
    return quoted;
}

std::string Escaped(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would compare below 0x20 and UTF-8 text would
        // be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7f) {
            constexpr char Hex[] = "0123456789abcdef";
            shown += "\\x";
            // High half first: byte 0x1b gives 1, then b.
            shown += Hex[byte >> 4];
            shown += Hex[byte & 15];
        } else
            shown += c;
    }
    return shown;
}

} // namespace zirpax
