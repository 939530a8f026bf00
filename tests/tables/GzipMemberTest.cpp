/*
 * Checks that gzip members made apart by AppendGzipMember and put into a TOutputFile with
 * WriteMember read back in order with the text sent through Write. One parameterised test plays a
 * list of pieces into an output, then compares the inflated text and the file's last bytes. The
 * other compares single members byte for byte, made alone, after another member and on a second
 * thread.
 */
#include "tables/GzipWriter.h"
#include "tables/OutputFile.h"
#include "tests/support/Gzip.h"
#include "tests/support/ScratchFolder.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#include <gtest/gtest.h>

using zirpax::tables::AppendGzipMember;
using zirpax::tables::TOutputFile;

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Rows long enough that deflate has something to do.
std::string Rows(int run)
{
    // Only the run and step columns vary, so two runs differ in text and members swapped in the
    // file would show.
    std::string rows;
    for (int step = 1; step <= 200; ++step)
        rows += "7,300,3,4,40,50," + std::to_string(run) + "," + std::to_string(step) +
                ",12,3,0,285,0\n";
    return rows;
}

// A piece written to a .gz output: text through its stream, or a member made apart.
struct TPiece
{
    // True sends Text through AppendGzipMember and WriteMember, false through Write.
    bool Member;
    std::string Text;
};

struct TWriting
{
    std::string Name;
    std::vector<TPiece> Pieces;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the struct's
// raw bytes.
void PrintTo(const TWriting& w, std::ostream* os)
{
    *os << w.Name;
}

class GzipMembers : public testing::TestWithParam<TWriting>
{
};

TEST_P(GzipMembers, ReadBackAsTheTextInOrder)
{
    const TScratchFolder folder;
    const std::string path = folder.File("t.csv.gz");
    TOutputFile out(path, "--csv");
    out.Open();
    ASSERT_TRUE(out.Compresses());
    std::string expected;
    std::string lastMembers; // the members written since the last text
    for (const TPiece& piece : GetParam().Pieces) {
        expected += piece.Text;
        if (!piece.Member) {
            out.Write(piece.Text);
            // An empty text is expected to add no bytes, so the members before it still end the
            // file.
            if (!piece.Text.empty())
                lastMembers.clear();
            continue;
        }
        std::string member;
        AppendGzipMember(piece.Text, member);
        out.WriteMember(member);
        lastMembers += member;
    }
    out.Finish();
    out.Commit();
    EXPECT_EQ(Inflated(path), expected);
    const std::string bytes = Bytes(path);
    // Nothing follows the last member: no empty member of the stream's own.
    if (!lastMembers.empty()) {
        // The unsigned subtraction below would wrap if the file were shorter than its members.
        ASSERT_GE(bytes.size(), lastMembers.size());
        EXPECT_EQ(bytes.substr(bytes.size() - lastMembers.size()), lastMembers);
    }
}

// HeaderThenRuns must end in both its members; TextBetweenRuns ends in text, so lastMembers is
// empty and only its inflated text is compared.
INSTANTIATE_TEST_SUITE_P(
    Writings, GzipMembers,
    testing::Values(
        TWriting{"HeaderThenRuns", {{false, "# line\nheader\n"}, {true, Rows(0)}, {true, Rows(1)}}},
        TWriting{"RunsAlone", {{true, Rows(0)}, {true, Rows(1)}}},
        TWriting{"TextBetweenRuns",
                 {{false, "head\n"},
                  {true, Rows(0)},
                  {false, "middle\n"},
                  {true, Rows(1)},
                  {false, "tail\n"}}},
        TWriting{"EmptyPiecesAddNothing",
                 {{false, "head\n"}, {true, ""}, {false, ""}, {true, Rows(2)}, {true, ""}}},
        TWriting{"NothingAtAll", {}}),
    [](const testing::TestParamInfo<TWriting>& p) { return p.param.Name; });

TEST(GzipMember, IsTheSameBytesOnAnyThreadAndAfterAnyOtherMember)
{
    std::string alone;
    AppendGzipMember(Rows(3), alone);
    std::string afterOthers = "kept";
    AppendGzipMember(Rows(4), afterOthers);
    // Comparing from here leaves out the prefix and the Rows(4) member.
    const std::size_t start = afterOthers.size();
    AppendGzipMember(Rows(3), afterOthers);
    EXPECT_EQ(afterOthers.substr(start), alone);
    std::string onAnother;
    // Joined before the comparison, so onAnother is complete and no longer shared.
    std::thread([&] { AppendGzipMember(Rows(3), onAnother); }).join();
    EXPECT_EQ(onAnother, alone);
    // A whole gzip member: its magic, and the rows compressed well below their size.
    ASSERT_GE(alone.size(), 18u);
    EXPECT_EQ(alone.substr(0, 2), "\x1f\x8b");
    EXPECT_LT(alone.size(), Rows(3).size() / 4);
    // Empty text gives no bytes at all, not a member that inflates to nothing.
    std::string none;
    AppendGzipMember("", none);
    EXPECT_TRUE(none.empty());
}

} // namespace
