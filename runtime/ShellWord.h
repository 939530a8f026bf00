#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zirpax {

// A value as a POSIX shell reads it back unchanged: as it is when every character is one
// no shell treats specially, else in single quotes ('carriers>=90%'). The values of our
// lines never hold a quote or a space, so the quotes need no escapes.
inline std::string ShellWord(std::string_view value)
{
    constexpr std::string_view Plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                       "0123456789_@%+=:,./-";
    if (!value.empty() && value.find_first_not_of(Plain) == std::string_view::npos &&
        value.front() != '=')
        return std::string(value);
    std::string word;
    word.reserve(value.size() + 2);
    word.push_back('\'');
    word.append(value);
    word.push_back('\'');
    return word;
}

// What ShellWord wrote, its quotes taken off; none when a quote is left open or stands
// inside the word.
inline std::optional<std::string_view> ReadShellWord(std::string_view word)
{
    if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'')
        word = word.substr(1, word.size() - 2);
    if (word.find('\'') != std::string_view::npos)
        return std::nullopt;
    return word;
}

} // namespace zirpax
