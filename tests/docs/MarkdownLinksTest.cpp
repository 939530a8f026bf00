/*
 * Feeds short Markdown texts to LocalLinks and HeadingAnchors and compares the results with lists
 * written beside them. LocalLinks is checked for the file, fragment and line of a link,
 * HeadingAnchors for the names it makes from headings. Tables of named cases hold one text each;
 * two plain tests cover line numbers and repeated headings.
 */
#include "MarkdownLinks.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct TLinkCase
{
    // Ends up in the test's name, so it must be unique in the table and hold only what gtest
    // allows there: letters, digits, underscores.
    const char* Name;
    const char* Text;
    std::vector<std::string> Targets; // file#fragment of each local link, in order
};

void PrintTo(const TLinkCase& c, std::ostream* os)
{
    *os << c.Name;
}

class LocalLinksTest : public testing::TestWithParam<TLinkCase>
{
};

TEST_P(LocalLinksTest, FindsTheLinksIntoTheRepository)
{
    std::vector<std::string> found;
    // Joins the two parts into one string to compare. In "[x](#options)" the file is empty, which
    // leaves "#options".
    for (const TLocalLink& link : LocalLinks(GetParam().Text))
        found.push_back(link.Fragment.empty() ? link.File : link.File + "#" + link.Fragment);
    EXPECT_EQ(found, GetParam().Targets);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalLinksTest,
    testing::Values(
        TLinkCase{"File", "see [the rules](docs/model.md).", {"docs/model.md"}},
        TLinkCase{"Picture", "![a run](docs/zirpax-run.gif)", {"docs/zirpax-run.gif"}},
        TLinkCase{"FileAndFragment", "[x](batch.md#the-movie)", {"batch.md#the-movie"}},
        TLinkCase{"FragmentAlone", "[x](#options)", {"#options"}},
        TLinkCase{"Title", "[x](a.md \"A\")", {"a.md"}},
        TLinkCase{"TwoOnALine", "[a](a.md) and [b](b.md)", {"a.md", "b.md"}},
        TLinkCase{"Addresses", "[a](https://example.org/a.md) [m](mailto:a@b) <https://x.org>", {}},
        TLinkCase{"CodeSpan", "`[a](gone.md)` but [b](b.md)", {"b.md"}},
        TLinkCase{"FencedCode", "```sh\n[a](gone.md)\n```\n[b](b.md)", {"b.md"}},
        TLinkCase{"AfterAnUnclosedCodeSpan", "a ` then [b](b.md)", {"b.md"}}),
    [](const testing::TestParamInfo<TLinkCase>& p) { return std::string(p.param.Name); });

TEST(LocalLinks, NamesTheLineOfEachLink)
{
    const std::vector<TLocalLink> links = LocalLinks("one\n\n[a](a.md)\n");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].Line, 3);
}

struct TAnchorCase
{
    const char* Name;
    const char* Heading;
    const char* Anchor;
};

void PrintTo(const TAnchorCase& c, std::ostream* os)
{
    *os << c.Name;
}

class HeadingAnchorsTest : public testing::TestWithParam<TAnchorCase>
{
};

TEST_P(HeadingAnchorsTest, AnchorsAsGitHubMakesThem)
{
    // The expected list holds exactly one anchor, so a second one fails as well.
    EXPECT_EQ(HeadingAnchors(GetParam().Heading), std::vector<std::string>{GetParam().Anchor});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadingAnchorsTest,
    testing::Values(TAnchorCase{"Words", "## Files and columns", "files-and-columns"},
                    TAnchorCase{"Apostrophe", "# The model's rules", "the-models-rules"},
                    TAnchorCase{"CodeAndComma", "# The batch tool, `zirpax-batch`",
                                "the-batch-tool-zirpax-batch"},
                    TAnchorCase{"ColonAndQuestion", "## Worked example: how often?",
                                "worked-example-how-often"},
                    TAnchorCase{"Digits", "### Worked example: 1000 runs",
                                "worked-example-1000-runs"}),
    [](const testing::TestParamInfo<TAnchorCase>& p) { return std::string(p.param.Name); });

TEST(HeadingAnchors, NumbersARepeatedHeadingAndSkipsCode)
{
    // The second "Slurm" gets "-1". "# a comment" stands inside a fence and "#nospace" has no
    // space after its mark, so neither adds an anchor.
    EXPECT_EQ(HeadingAnchors("## Slurm\n```sh\n# a comment\n```\n## Slurm\n#nospace\n"),
              (std::vector<std::string>{"slurm", "slurm-1"}));
}

} // namespace
