// The manual pages the build writes, and the files that must agree with the project's
// version.
#include "Command.h"
#include "HelpOptions.h"
#include "ZirpaxVersion.h"
#include "batch/ExitCodes.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string PageFolder = ZIRPAX_PAGE_FOLDER;

// The page as man shows it, wide enough that no option is broken over two lines.
std::string Rendered(const std::string& page)
{
    const TCommandRun run = RunCommand({"man", "-E", "UTF-8", "-l", PageFolder + "/" + page}, {},
                                       {"MANWIDTH=250", "LC_ALL=C.UTF-8", "MANPAGER=cat"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return run.Out;
}

// The text of section `heading` of a rendered page, up to the next section.
std::string Section(const std::string& rendered, const std::string& heading)
{
    std::istringstream lines(rendered);
    std::string text;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        const bool isHeading = !line.empty() && line[0] != ' ';
        if (isHeading)
            inside = line == heading;
        else if (inside)
            text += line + '\n';
    }
    return text;
}

class ManualPageTest : public testing::TestWithParam<const char*>
{
};

// groff's own warnings, as lintian asks for them: a page that makes groff complain
// shows garbled text somewhere.
TEST_P(ManualPageTest, RendersWithoutWarnings)
{
    const std::string page = PageFolder + "/" + GetParam();
    const TCommandRun run =
        RunCommand({"man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page}, {},
                   {"LC_ALL=C.UTF-8", "MANROFFSEQ=", "MANWIDTH=80"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
}

// The version comes from the program or, for one without --version, from the project.
TEST_P(ManualPageTest, NamesTheProjectsVersion)
{
    const std::string source = ReadTextFile(PageFolder + "/" + GetParam());
    const std::size_t th = source.find("\n.TH ");
    ASSERT_NE(th, std::string::npos);
    const std::string header = source.substr(th, source.find('\n', th + 1) - th);
    EXPECT_NE(header.find(" " ZIRPAX_VERSION "\""), std::string::npos) << header;
}

// man's one-line summary: "name \- what it does", as apropos and whatis read it.
TEST_P(ManualPageTest, HasAWhatisLine)
{
    const std::string source = ReadTextFile(PageFolder + "/" + GetParam());
    const std::string program =
        std::string(GetParam()).substr(0, std::string(GetParam()).size() - 2);
    EXPECT_NE(source.find("\n.SH NAME\n" + program + " \\- "), std::string::npos);
}

// The whatis line is said once: DESCRIPTION goes on from it instead of repeating it.
TEST_P(ManualPageTest, DescriptionDoesNotRepeatTheWhatisLine)
{
    const std::string rendered = Rendered(GetParam());
    const std::string name = Section(rendered, "NAME");
    const std::size_t dash = name.find(" - ");
    ASSERT_NE(dash, std::string::npos) << name;
    // From its second word on: the help may say it in other words first ("How a
    // rumour ..." for "watch a rumour ...").
    std::string what = name.substr(dash + 3);
    what = what.substr(what.find(' ') + 1);
    what = what.substr(0, what.find_last_not_of(" \n") + 1);
    const std::string description = Section(rendered, "DESCRIPTION");
    ASSERT_NE(description, "");
    EXPECT_EQ(description.find(what), std::string::npos) << what << " in\n" << description;
}

// A page named in SEE ALSO as name(1) is one that man finds: one of the two the package
// puts in man1, or Slurm's own where Slurm is; not a script's page that lies elsewhere.
TEST_P(ManualPageTest, SeeAlsoNamesOnlyPagesManFinds)
{
    const std::string seeAlso = Section(Rendered(GetParam()), "SEE ALSO");
    ASSERT_NE(seeAlso, "") << GetParam() << " has no SEE ALSO";
    const std::regex named(R"(([A-Za-z][A-Za-z0-9_-]*)\((\d)\))");
    for (std::sregex_iterator i(seeAlso.begin(), seeAlso.end(), named), end; i != end; ++i) {
        const std::string page = (*i)[1].str() + "." + (*i)[2].str();
        EXPECT_TRUE(page == "Zirpax.1" || page == "zirpax-batch.1" || page == "sbatch.1")
            << page << " in\n"
            << seeAlso;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualPageTest,
                         testing::Values("Zirpax.1", "zirpax-batch.1", "zirpax-slurm.1"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             return std::regex_replace(name, std::regex("[^A-Za-z0-9]"), "_");
                         });

// The headings of a rendered page, in their order.
std::vector<std::string> Headings(const std::string& rendered)
{
    std::vector<std::string> headings;
    std::istringstream lines(rendered);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != ' ')
            headings.push_back(line);
    return headings;
}

// Text with every run of spaces and line breaks made one space.
std::string Joined(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The batch tool's page carries what its help leaves out in sections of their own,
// after the options and merge's.
TEST(BatchManualPage, HasTheSectionsNamed)
{
    const std::vector<std::string> headings = Headings(Rendered("zirpax-batch.1"));
    const std::vector<std::string> wanted{"NAME",      "SYNOPSIS",    "DESCRIPTION", "OPTIONS",
                                          "MERGE",     "EXIT STATUS", "FILES",       "EXAMPLES",
                                          "COPYRIGHT", "SEE ALSO"};
    std::vector<std::string> found;
    for (const std::string& heading : headings)
        if (std::ranges::find(wanted, heading) != wanted.end())
            found.push_back(heading);
    EXPECT_EQ(found, wanted) << Joined(testing::PrintToString(headings));
}

// Its EXIT STATUS says each code the tool returns, meaning what the tool means by it.
TEST(BatchManualPage, ExitStatusListsEveryCode)
{
    const std::string status = Joined(Section(Rendered("zirpax-batch.1"), "EXIT STATUS"));
    std::size_t at = 0;
    for (const auto& [code, meaning] : zirpax::batch::ExitCodes) {
        std::string entry(" ");
        entry.append(std::to_string(code)).append(" ").append(meaning);
        const std::size_t found = status.find(entry, at);
        EXPECT_NE(found, std::string::npos) << entry << " in order in\n" << status;
        at = found == std::string::npos ? at : found;
    }
}

// CLI11's own words for a positional ("Positionals:", "TABLE TABLE ... REQUIRED") are
// not the page's.
TEST(BatchManualPage, ShowsNoLeftoversOfTheParser)
{
    const std::string rendered = Rendered("zirpax-batch.1");
    for (const char* leftover : {"Positionals", "REQUIRED", "TABLE TABLE", "[Option"})
        EXPECT_EQ(rendered.find(leftover), std::string::npos) << leftover;
}

struct THelpCase
{
    const char* Name;
    std::vector<std::string> Help; // the program and its arguments
};

void PrintTo(const THelpCase& c, std::ostream* os)
{
    *os << c.Name;
}

class HelpTest : public testing::TestWithParam<THelpCase>
{
};

// The help is read on a terminal of 80 columns, and the page is made of it.
TEST_P(HelpTest, FitsEightyColumns)
{
    const TCommandRun help = RunCommand(GetParam().Help);
    ASSERT_EQ(help.ExitCode, 0) << help.Err;
    std::istringstream lines(help.Out);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        EXPECT_LE(line.size(), 80u) << "line " << number << ": " << line;
    }
    EXPECT_GT(number, 20);
}

// Each paragraph of the help's own text starts a paragraph of the page: none is glued
// to the end of the one before ("... merge --help. Exit codes:").
TEST_P(HelpTest, ParagraphsStayApartInThePage)
{
    const TCommandRun help = RunCommand(GetParam().Help);
    ASSERT_EQ(help.ExitCode, 0) << help.Err;
    std::vector<std::string> starts; // of the paragraphs after the options
    std::istringstream lines(help.Out);
    bool paragraphStart = true;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            paragraphStart = true;
            continue;
        }
        if (paragraphStart && line[0] != ' ' && line.back() != ':' && !line.starts_with("Usage:"))
            starts.push_back(line.substr(0, line.find(' ', 24)));
        // A label ("Exit status:", "Example:") inside a paragraph is glued to it.
        EXPECT_FALSE(!paragraphStart && std::regex_search(line, std::regex("^[A-Z][a-z ]*: ")))
            << "a label within a paragraph: " << line;
        paragraphStart = false;
    }
    ASSERT_GE(starts.size(), 2u) << help.Out;
    std::vector<std::string> pageLines;
    std::istringstream page(Rendered("zirpax-batch.1"));
    for (std::string line; std::getline(page, line);)
        pageLines.push_back(
            Joined(line.substr(std::min(line.find_first_not_of(' '), line.size()))));
    for (const std::string& start : starts)
        EXPECT_TRUE(std::ranges::any_of(
            pageLines, [&](const std::string& line) { return line.starts_with(Joined(start)); }))
            << "no paragraph starts with: " << start;
}

INSTANTIATE_TEST_SUITE_P(Batch, HelpTest,
                         testing::Values(THelpCase{"Play", {ZIRPAX_BATCH_PROGRAM, "--help"}},
                                         THelpCase{"Merge",
                                                   {ZIRPAX_BATCH_PROGRAM, "merge", "--help"}}),
                         [](const testing::TestParamInfo<THelpCase>& p) { return p.param.Name; });

struct TOptionsCase
{
    const char* Name;
    const char* Page;
    std::vector<std::string> Help; // the program and its arguments
    const char* Section;           // where the page lists the options
    const char* Known;             // one option the help surely names
};

void PrintTo(const TOptionsCase& c, std::ostream* os)
{
    *os << c.Name;
}

class PageOptionsTest : public testing::TestWithParam<TOptionsCase>
{
};

// Every option the program's --help names is in the page's section for it: the pages
// are written from --help, merge's into a section of its own, and the Slurm script's
// options are described by hand next to its usage line.
TEST_P(PageOptionsTest, ListsEveryOptionOfHelp)
{
    const TCommandRun help = RunCommand(GetParam().Help);
    ASSERT_EQ(help.ExitCode, 0) << help.Err;
    const std::set<std::string> options = OptionsInHelp(help.Out);
    ASSERT_TRUE(options.contains(GetParam().Known)) << help.Out;

    const std::string section = Section(Rendered(GetParam().Page), GetParam().Section);
    ASSERT_NE(section, "") << "no section " << GetParam().Section;
    for (const std::string& option : options) {
        // Whole options only: --movie is not found in --movie-run.
        const std::regex whole("(^|[^A-Za-z0-9-])" + option + "($|[^A-Za-z0-9-])");
        EXPECT_TRUE(std::regex_search(section, whole)) << option << " not in\n" << section;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageOptionsTest,
    testing::Values(
        TOptionsCase{"Zirpax", "Zirpax.1", {ZIRPAX_PROGRAM, "--help"}, "OPTIONS", "--seed"},
        TOptionsCase{"Batch",
                     "zirpax-batch.1",
                     {ZIRPAX_BATCH_PROGRAM, "--help"},
                     "OPTIONS",
                     "--movie-delay"},
        TOptionsCase{"Merge",
                     "zirpax-batch.1",
                     {ZIRPAX_BATCH_PROGRAM, "merge", "--help"},
                     "MERGE",
                     "--summary"},
        TOptionsCase{
            "Slurm", "zirpax-slurm.1", {ZIRPAX_SLURM_SCRIPT, "--help"}, "OPTIONS", "--tasks"}),
    [](const testing::TestParamInfo<TOptionsCase>& p) { return p.param.Name; });

// The changelog's newest entry and the AppStream metadata's newest release name the
// project's version, on the same day: a new version updates both.
TEST(VersionTest, ChangelogAndMetainfoNameTheProjectsVersion)
{
    const std::string changelog = ReadTextFile(ZIRPAX_CHANGELOG);
    std::smatch entry;
    ASSERT_TRUE(std::regex_search(changelog, entry, std::regex(R"(^zirpax \(([^)]+)\) )")));
    EXPECT_EQ(entry[1], ZIRPAX_VERSION);
    std::smatch trailer;
    ASSERT_TRUE(std::regex_search(changelog, trailer, std::regex(R"(\n -- .+>  (.+)\n)")));
    const TCommandRun day = RunCommand({"date", "-u", "-d", trailer[1], "+%F"});
    ASSERT_EQ(day.ExitCode, 0) << day.Err;

    const std::string metainfo = ReadTextFile(ZIRPAX_METAINFO);
    std::smatch release;
    ASSERT_TRUE(std::regex_search(metainfo, release,
                                  std::regex(R"x(<release version="([^"]+)" date="([^"]+)")x")));
    EXPECT_EQ(release[1], ZIRPAX_VERSION);
    EXPECT_EQ(release[2].str() + '\n', day.Out);
}

struct TValidatorCase
{
    const char* Name;
    std::vector<std::string> Command;
    bool Silent; // a valid file gets no output at all, as warnings do not fail
};

void PrintTo(const TValidatorCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ValidatorTest : public testing::TestWithParam<TValidatorCase>
{
};

// The metadata software centres and desktops read, held to their own validators
// without network; the package check repeats this on the installed files.
TEST_P(ValidatorTest, Accepts)
{
    const TCommandRun run = RunCommand(GetParam().Command);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    if (GetParam().Silent) {
        EXPECT_EQ(run.Out + run.Err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ValidatorTest,
    testing::Values(TValidatorCase{"AppStream",
                                   {"appstreamcli", "validate", "--no-net", "--strict",
                                    "--pedantic", ZIRPAX_METAINFO},
                                   false},
                    TValidatorCase{"DesktopEntry",
                                   {"desktop-file-validate", "--no-hints", ZIRPAX_DESKTOP_ENTRY},
                                   true}),
    [](const testing::TestParamInfo<TValidatorCase>& p) { return p.param.Name; });

} // namespace
