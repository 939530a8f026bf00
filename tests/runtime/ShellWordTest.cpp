// A line's values quoted for a shell: pasted into sh, each word arrives as written, and
// the line reads back to the same values.
#include "runtime/ShellWord.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

using zirpax::ReadShellWord;
using zirpax::ShellWord;

struct TWordCase
{
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits or underscores.
    const char* Name;
    const char* Value;
    // The exact text ShellWord must give, quotes included: 0,0 stays bare, a*b? gains single
    // quotes and an empty value becomes a pair of them.
    const char* Word;
};

void PrintTo(const TWordCase& c, std::ostream* out)
{
    *out << c.Value;
}

class ShellWordTest : public testing::TestWithParam<TWordCase>
{
};

// What sh makes of `word`: printf prints it back between brackets.
std::string AsShellReadsIt(const std::string& word)
{
    // The word goes in as it stands, so sh itself splits and unquotes it; a bare deniers>carriers
    // would print [deniers] into a file named carriers instead of the pipe.
    const std::string command = "printf '[%s]' " + word;
    // If popen fails the pointer is null: pclose is not called, the loop is skipped and the empty
    // result fails the comparison, since even an empty value must print [].
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

TEST_P(ShellWordTest, IsReadByAShellAndByTheLineAsWritten)
{
    const TWordCase& c = GetParam();
    EXPECT_EQ(ShellWord(c.Value), c.Word);
    EXPECT_EQ(AsShellReadsIt(ShellWord(c.Value)), std::string("[").append(c.Value).append("]"));
    EXPECT_EQ(ReadShellWord(ShellWord(c.Value)), std::optional<std::string_view>(c.Value));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, ShellWordTest, testing::Values(
    TWordCase{"Number", "1800", "1800"},
    TWordCase{"Cell", "0,0", "0,0"},
    TWordCase{"Range", "200:5000:200", "200:5000:200"},
    TWordCase{"Design", "sobol:64", "sobol:64"},
    TWordCase{"Share", "carriers:5%", "carriers:5%"},
    TWordCase{"Redirection", "deniers>carriers", "'deniers>carriers'"},
    TWordCase{"RedirectionAtAShare", "carriers>=90%", "'carriers>=90%'"},
    TWordCase{"Input", "carriers<5", "'carriers<5'"},
    TWordCase{"Not", "passive!=0", "'passive!=0'"},
    TWordCase{"Equal", "carriers==0", "carriers==0"},
    TWordCase{"Glob", "a*b?", "'a*b?'"},
    TWordCase{"Empty", "", "''"}),
    [](const testing::TestParamInfo<TWordCase>& c) { return std::string(c.param.Name); });
// clang-format on

TEST(ShellWordTest, QuotesLeftOpenOrInsideAreRefused)
{
    // The last word is an empty quoted pair followed by a quote that is never closed.
    for (const char* word : {"'carriers>5", "carriers>5'", "a'b", "'''"})
        EXPECT_EQ(ReadShellWord(word), std::nullopt) << word;
}

} // namespace
