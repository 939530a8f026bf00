/*
 * Finds links and heading anchors by scanning Markdown line by line, without parsing it in full.
 * Both public functions split the text with Lines and flip a flag at each fence line, so that
 * nothing inside a fenced block counts. LocalLinks also blanks code spans before it looks for link
 * targets, and drops those IsAddress recognizes.
 */
#include "MarkdownLinks.h"

#include <algorithm>
#include <map>

namespace {

// The views point into the given text, which must outlive them. An empty line is kept, so line
// numbers stay right, but a final newline adds no further line.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

bool IsFence(std::string_view line)
{
    // At most three spaces may come before a fence; with four, Markdown takes the line as indented
    // code.
    const std::size_t start = line.find_first_not_of(' ');
    return start != std::string_view::npos && start < 4 &&
           (line.substr(start).starts_with("```") || line.substr(start).starts_with("~~~"));
}

bool IsAddress(std::string_view target)
{
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos)
        return false;
    // The part before the first colon must look like a scheme: "mailto:x" is an address, while
    // "docs/a:b.md" is not, because of the slash.
    const std::string_view scheme = target.substr(0, colon);
    return !scheme.empty() && std::ranges::all_of(scheme, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' || c == '.';
    });
}

// The line with its code spans blanked, so that `[a](b)` in code is no link.
std::string WithoutCodeSpans(std::string_view line)
{
    std::string out(line);
    std::size_t open = out.find('`');
    while (open != std::string::npos) {
        std::size_t ticks = out.find_first_not_of('`', open);
        if (ticks == std::string::npos)
            break;
        // A span closes with as many backticks as opened it, so a span opened by two may contain a
        // single one. Without a closing run the rest of the line stays ordinary text.
        const std::string marker(ticks - open, '`');
        const std::size_t close = out.find(marker, ticks);
        if (close == std::string::npos)
            break;
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(open),
                  out.begin() + static_cast<std::ptrdiff_t>(close + marker.size()), ' ');
        open = out.find('`', close + marker.size());
    }
    return out;
}

} // namespace

std::vector<TLocalLink> LocalLinks(std::string_view text)
{
    std::vector<TLocalLink> links;
    bool inFence = false;
    int number = 0;
    for (const std::string_view raw : Lines(text)) {
        // Counted before fences are skipped, so that the numbers match the lines of the file,
        // starting at 1.
        ++number;
        if (IsFence(raw)) {
            inFence = !inFence;
            continue;
        }
        if (inFence)
            continue;
        const std::string line = WithoutCodeSpans(raw);
        for (std::size_t at = line.find("]("); at != std::string::npos;
             at = line.find("](", at + 2)) {
            const std::size_t start = at + 2;
            // A space also ends the target, which leaves out a title: (a.md "Title") gives a.md. A
            // target that does not end on its line is passed over.
            const std::size_t end = line.find_first_of(") ", start);
            if (end == std::string::npos)
                continue;
            const std::string target = line.substr(start, end - start);
            if (target.empty() || IsAddress(target))
                continue;
            const std::size_t hash = target.find('#');
            TLocalLink link;
            // Without a '#', substr takes the whole target. For "#usage" the file is empty, which
            // means the document itself.
            link.File = target.substr(0, hash);
            link.Fragment = hash == std::string::npos ? "" : target.substr(hash + 1);
            link.Line = number;
            links.push_back(link);
        }
    }
    return links;
}

std::vector<std::string> HeadingAnchors(std::string_view text)
{
    std::vector<std::string> anchors;
    std::map<std::string, int> seen;
    bool inFence = false;
    for (const std::string_view line : Lines(text)) {
        if (IsFence(line)) {
            inFence = !inFence;
            continue;
        }
        if (inFence || !line.starts_with('#'))
            continue;
        const std::size_t hashes = line.find_first_not_of('#');
        // One to six '#' and then a space make a heading; "#tag" does not.
        if (hashes == std::string_view::npos || hashes > 6 || line[hashes] != ' ')
            continue;
        std::string anchor;
        for (const char c : line.substr(hashes + 1)) {
            // char may be signed, and then the bytes of a UTF-8 letter are negative and would fail
            // the comparison with 0x80.
            const auto u = static_cast<unsigned char>(c);
            if (c >= 'A' && c <= 'Z')
                anchor += static_cast<char>(c - 'A' + 'a');
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
                anchor += c;
            else if (c == ' ')
                anchor += '-';
            else if (u >= 0x80)
                anchor += c; // kept as GitHub keeps letters such as ü; the manual uses no other
        }
        // The count before this heading: "Usage" twice gives "usage", then "usage-1". Spaces are
        // not merged, so "Build & run" becomes "build--run".
        const int repeats = seen[anchor]++;
        anchors.push_back(repeats ? anchor + "-" + std::to_string(repeats) : anchor);
    }
    return anchors;
}
