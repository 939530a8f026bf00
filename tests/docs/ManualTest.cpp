/*
 * Holds the written documents against the source folder they describe. Links are taken from each
 * document with LocalLinks and looked up as files, and their fragments among the target's
 * HeadingAnchors. README.md must link to the other documents, the two maps of the folders must
 * match the folders on disk in both directions, and the citation must carry the version the build
 * defines. Everything is read from disk at run time, so an edited document is checked without
 * compiling the tests again.
 */
#include "MarkdownLinks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Set at compile time, so the tests do not depend on the folder they are started from.
const fs::path Source = ZIRPAX_SOURCE_DIR;

// A file that cannot be opened gives an empty string, not an error, so the callers check for what
// they need.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// README.md and every document of docs/, relative to the source folder.
std::vector<fs::path> Documents()
{
    // Only docs/ itself is listed, not folders within it. The listing has no fixed order, hence
    // the sort, which keeps failures in a steady order.
    std::vector<fs::path> documents{"README.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(Source / "docs"))
        if (entry.path().extension() == ".md")
            documents.push_back(fs::relative(entry.path(), Source));
    std::ranges::sort(documents);
    return documents;
}

TEST(Manual, EveryRelativeLinkNamesAnExistingFileAndHeading)
{
    for (const fs::path& document : Documents()) {
        const std::string text = Read(Source / document);
        const std::vector<TLocalLink> links = LocalLinks(text);
        for (const TLocalLink& link : links) {
            const std::string where = document.string() + ":" + std::to_string(link.Line) + ": " +
                                      link.File +
                                      (link.Fragment.empty() ? "" : "#" + link.Fragment);
            // A link with only a fragment points into its own document. Others start from the
            // document's folder: "../README.md" in docs/a.md becomes docs/../README.md under the
            // source folder.
            const fs::path target =
                link.File.empty() ? Source / document : Source / document.parent_path() / link.File;
            EXPECT_TRUE(fs::exists(target)) << where << " names no file";
            // A missing target was reported just above and has no headings to search; a fragment
            // is checked in Markdown files only.
            if (link.Fragment.empty() || target.extension() != ".md" || !fs::exists(target))
                continue;
            const std::vector<std::string> anchors = HeadingAnchors(Read(target));
            EXPECT_NE(std::ranges::find(anchors, link.Fragment), anchors.end())
                << where << " names no heading of " << target.filename();
        }
    }
}

TEST(Manual, ReadmeLinksToEveryDocument)
{
    std::vector<std::string> linked;
    for (const TLocalLink& link : LocalLinks(Read(Source / "README.md")))
        linked.push_back(fs::path(link.File).lexically_normal().string());
    for (const fs::path& document : Documents()) {
        if (document == "README.md" || document == fs::path("docs/README.md"))
            continue;
        EXPECT_NE(std::ranges::find(linked, document.string()), linked.end())
            << "README.md has no link to " << document;
    }
}

// The folders a map names: the `name/` cells of its table's first column.
std::vector<std::string> MappedFolders(const std::string& text)
{
    // The heading must be present, or substr throws; the caller asserts this first. The section
    // ends at the next heading of level two, or at the end of the text if there is none.
    const std::size_t start = text.find("## Map of the folders");
    const std::size_t end = text.find("\n## ", start + 1);
    const std::string map = text.substr(start, end - start);
    std::vector<std::string> folders;
    const std::regex cell("`([.a-z0-9_-]+)/`");
    std::stringstream lines(map);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("| `"))
            continue;
        // Searching from position 2 skips the row's opening bar. From "| `src/`, `tests/` | Code
        // |" this keeps the first cell, and the loop below finds both src and tests in it.
        const std::string first = line.substr(0, line.find(" |", 2));
        for (auto m = std::sregex_iterator(first.begin(), first.end(), cell);
             m != std::sregex_iterator(); ++m)
            folders.push_back((*m)[1].str());
    }
    return folders;
}

// Both maps, README's short one and the development document's full one.
TEST(Manual, MapsNameEveryFolderAndNoOther)
{
    for (const char* document : {"README.md", "docs/development.md"}) {
        const std::string text = Read(Source / document);
        ASSERT_NE(text.find("## Map of the folders"), std::string::npos) << document;
        const std::vector<std::string> mapped = MappedFolders(text);
        for (const std::string& folder : mapped)
            EXPECT_TRUE(fs::is_directory(Source / folder))
                << document << " maps " << folder << "/, which is gone";
        // The other direction: each folder at the top of the source must be in the map. Folders
        // deeper down are not looked at.
        for (const fs::directory_entry& entry : fs::directory_iterator(Source)) {
            const std::string name = entry.path().filename().string();
            // Build folders and hidden ones (but CI's) are no part of the source.
            if (!entry.is_directory() || name.starts_with("build") ||
                (name.starts_with('.') && name != ".ci"))
                continue;
            EXPECT_NE(std::ranges::find(mapped, name), mapped.end())
                << document << "'s map of the folders has no " << name << "/";
        }
    }
}

TEST(Manual, CitationNamesTheProjectsVersion)
{
    const std::string citation = Read(Source / "CITATION.cff");
    std::smatch version;
    // The key must start a line, so "cff-version:" does not match. The second group stops at a
    // quote or line end: version: "1.2" gives 1.2.
    ASSERT_TRUE(std::regex_search(citation, version, std::regex("(^|\n)version: *\"?([^\"\n]+)")))
        << "CITATION.cff names no version";
    EXPECT_EQ(version[2].str(), ZIRPAX_VERSION);
}

} // namespace
