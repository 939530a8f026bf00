#pragma once

#include <string>

// A gzip file's text as zlib reads it, every member after the other, as far as it can
// be read; empty where the file cannot be opened.
std::string Inflated(const std::string& path);
