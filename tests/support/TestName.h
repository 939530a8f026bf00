#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A parameterised test's name made from the text it reads: letters and digits stay, every
// other character is spelled out in words, so that each case keeps one readable name from
// build to build and `ctest -R` can pick it. Different texts get different names as long
// as none holds the words themselves.
inline std::string TestNameOf(std::string_view text)
{
    if (text.empty())
        return "Empty";
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
            continue;
        }
        switch (c) {
        case ' ':
            name += "Space";
            break;
        case ':':
            name += "Colon";
            break;
        case ',':
            name += "Comma";
            break;
        case '.':
            name += "Dot";
            break;
        case '-':
            name += "Minus";
            break;
        case '+':
            name += "Plus";
            break;
        case '%':
            name += "Percent";
            break;
        case '=':
            name += "Equals";
            break;
        case '<':
            name += "Less";
            break;
        case '>':
            name += "Greater";
            break;
        case '!':
            name += "Not";
            break;
        case '/':
            name += "Slash";
            break;
        case '_':
            name += "Underscore";
            break;
        default: {
            static constexpr char Hex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            name += std::string("Char") + Hex[byte >> 4] + Hex[byte & 15];
        }
        }
    }
    return name;
}
