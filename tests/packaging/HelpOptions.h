#pragma once

#include <set>
#include <string>

// The options a --help text names: the first column of its option list ("-h, --help",
// "-h,--help", "--seed <S>", "--steps S:INT ...") and any option in brackets on a usage
// line ("[--tasks K]"), each once.
std::set<std::string> OptionsInHelp(const std::string& help);
