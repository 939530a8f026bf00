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

const fs::path Source = ZIRPAX_SOURCE_DIR;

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
            const fs::path target =
                link.File.empty() ? Source / document : Source / document.parent_path() / link.File;
            EXPECT_TRUE(fs::exists(target)) << where << " names no file";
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

TEST(Manual, CitationNamesTheProjectsVersion)
{
    const std::string citation = Read(Source / "CITATION.cff");
    std::smatch version;
    ASSERT_TRUE(std::regex_search(citation, version, std::regex("(^|\n)version: *\"?([^\"\n]+)")))
        << "CITATION.cff names no version";
    EXPECT_EQ(version[2].str(), ZIRPAX_VERSION);
}

} // namespace
