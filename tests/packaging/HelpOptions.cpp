#include "HelpOptions.h"

#include <regex>
#include <sstream>

namespace {

void AddOptions(const std::string& text, const std::regex& option, std::set<std::string>& to)
{
    for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i)
        to.insert((*i)[1]);
}

} // namespace

std::set<std::string> OptionsInHelp(const std::string& help)
{
    // An option starts a column or follows a comma or a space; "- 65535" is no option.
    static const std::regex listed(R"((?:^|[ ,])(--?[A-Za-z][A-Za-z0-9-]*))");
    static const std::regex bracketed(R"(\[(--?[A-Za-z][A-Za-z0-9-]*))");
    std::set<std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        // An option's line starts in the first columns; its text continues further in,
        // and may start with an option it names.
        if (start != 0 && start <= 4 && start != std::string::npos && line[start] == '-') {
            // The first column ends where two spaces lead to the description.
            const std::string column = line.substr(start, line.find("  ", start) - start);
            AddOptions(column, listed, options);
        }
        AddOptions(line, bracketed, options);
    }
    return options;
}
