#include "tables/LineSource.h"

#include "tables/GzipWriter.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::tables;

namespace {

using TMode = TLineSource::TMode;

// Every line a source gives, or the message it refuses with after them.
struct TRead
{
    std::vector<std::string> Lines;
    std::string Refusal;
};

TRead ReadAll(TLineSource& source)
{
    TRead read;
    try {
        std::string_view line;
        while (source.Next(line))
            read.Lines.emplace_back(line);
    } catch (const EMergeError& e) {
        read.Refusal = e.what();
    }
    return read;
}

TRead ReadText(const std::string& text, TMode mode)
{
    TLineSource source(TextBytes(text), "t\n.csv", mode);
    return ReadAll(source);
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The lines of a file as merge reads them (strict) and the kept runs do (lenient).
TRead ReadFile(const std::string& path, TMode mode)
{
    TLineSource source(FileBytes(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path, false), path,
                       mode);
    return ReadAll(source);
}

} // namespace

// Strict, a source refuses what no table holds, naming the file (escaped) and the line;
// lenient, the lines end there instead, as a file cut off by a kill ends.
TEST(LineSource, RefusesWhatNoTableHoldsOrEndsThereWhenLenient)
{
    const std::string longest(MaxLineLength, 'x');
    struct TCase
    {
        std::string Text;
        std::vector<std::string> Lines;
        std::string Refusal; // strict only; lenient gives the lines and no refusal
    };
    const TCase cases[] = {
        {"", {}, ""},
        {"a\n\nb\n", {"a", "", "b"}, ""},
        {"a\r\n", {"a\r"}, ""},
        {longest + "\n" + "b\n", {longest, "b"}, ""},
        {"a\nb", {"a"}, "t\\n.csv:2: the file ends in the middle of a row"},
        {"a\n" + longest + "y\nb\n",
         {"a"},
         "t\\n.csv:2: the line is longer than 4096 bytes, which no row of a table is"},
        {"a\n" + std::string(100000, 'z'),
         {"a"},
         "t\\n.csv:2: the line is longer than 4096 bytes, which no row of a table is"},
    };
    for (const TCase& c : cases) {
        const TRead strict = ReadText(c.Text, TMode::Strict);
        EXPECT_EQ(strict.Lines, c.Lines) << c.Text.substr(0, 20);
        EXPECT_EQ(strict.Refusal, c.Refusal) << c.Text.substr(0, 20);
        const TRead lenient = ReadText(c.Text, TMode::Lenient);
        EXPECT_EQ(lenient.Lines, c.Lines) << c.Text.substr(0, 20);
        EXPECT_EQ(lenient.Refusal, "") << c.Text.substr(0, 20);
    }
}

// Lines that straddle the source's reads come whole, numbered, and a line put back
// comes again under its number.
TEST(LineSource, LinesAcrossReadsAndOnePutBack)
{
    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i) {
        lines.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), ','));
        text += lines.back() + "\n";
    }
    TLineSource source(TextBytes(text), "t.csv");
    std::string_view line;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(source.Next(line));
        ASSERT_EQ(line, lines[i]);
        EXPECT_EQ(source.Line(), i + 1);
        if (i == 2000) {
            source.PutBack();
            EXPECT_EQ(source.Line(), i);
            ASSERT_TRUE(source.Next(line));
            EXPECT_EQ(line, lines[i]);
            EXPECT_EQ(source.Line(), i + 1);
        }
    }
    EXPECT_FALSE(source.Next(line));
    EXPECT_EQ(source.Where(7), "t.csv:7");
}

// What the gzip writer writes a file source reads back, as it reads a plain file; gzip
// cut off or corrupt is refused with the line after which it happened, and read
// leniently it gives the lines before.
TEST(LineSource, GzipFromTheWriterPlainAndDamaged)
{
    const TScratchFolder folder;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "7,100,0,0,59,59," + std::to_string(i) + ",1,0,0,1,97,0\n";
    const std::string gzip = folder.File("t.csv.gz");
    {
        TGzipWriter writer(::open(gzip.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644), false);
        ASSERT_TRUE(writer.Opened());
        ASSERT_TRUE(writer.Write(text.substr(0, 1000)));
        ASSERT_TRUE(writer.Flush());
        ASSERT_TRUE(writer.Write(text.substr(1000)));
        ASSERT_TRUE(writer.Close());
    }
    const std::string plain = folder.File("t.csv");
    Write(plain, text);
    for (const std::string& path : {gzip, plain}) {
        const TRead read = ReadFile(path, TMode::Strict);
        EXPECT_EQ(read.Refusal, "") << path;
        ASSERT_EQ(read.Lines.size(), 20000u) << path;
        EXPECT_EQ(read.Lines.back(), "7,100,0,0,59,59,19999,1,0,0,1,97,0");
    }

    const std::string bytes = Bytes(gzip);
    const std::string cut = folder.File("cut.csv.gz");
    Write(cut, bytes.substr(0, bytes.size() / 2));
    const TRead cutStrict = ReadFile(cut, TMode::Strict);
    EXPECT_TRUE(cutStrict.Refusal.starts_with(cut + ": cannot read after line "))
        << cutStrict.Refusal;
    EXPECT_TRUE(cutStrict.Refusal.ends_with(": unexpected end of file")) << cutStrict.Refusal;
    const TRead cutLenient = ReadFile(cut, TMode::Lenient);
    EXPECT_EQ(cutLenient.Refusal, "");
    EXPECT_GE(cutLenient.Lines.size(), cutStrict.Lines.size());
    EXPECT_LT(cutLenient.Lines.size(), 20000u);
    const TRead whole = ReadFile(plain, TMode::Strict);
    EXPECT_TRUE(std::equal(cutLenient.Lines.begin(), cutLenient.Lines.end(), whole.Lines.begin()));

    std::string corrupt = bytes;
    for (std::size_t i = 40; i < 60; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    const std::string bad = folder.File("bad.csv.gz");
    Write(bad, corrupt);
    const TRead badStrict = ReadFile(bad, TMode::Strict);
    EXPECT_TRUE(badStrict.Refusal.starts_with(bad + ": cannot read")) << badStrict.Refusal;
    EXPECT_NE(badStrict.Refusal.find("corrupt gzip data ("), std::string::npos)
        << badStrict.Refusal;
}
