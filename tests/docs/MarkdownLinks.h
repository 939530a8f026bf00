#pragma once

#include <string>
#include <string_view>
#include <vector>

// A link of a Markdown document that points into the repository: the file part and
// the fragment after '#', either of which may be empty.
struct TLocalLink
{
    std::string File;
    std::string Fragment;
    int Line = 0;
};

// The links `[text](target)` and `![text](target)` of `text` whose target is not an
// address (scheme://, mailto:), outside fenced code blocks and code spans.
std::vector<TLocalLink> LocalLinks(std::string_view text);

// The anchors GitHub gives the headings of `text`: lower case, spaces as hyphens, other
// punctuation left out, a repeated heading numbered -1, -2, ...
std::vector<std::string> HeadingAnchors(std::string_view text);
