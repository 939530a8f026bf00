#include "tables/OutputFile.h"

#include "tables/TemporaryFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

using zirpax::tables::HasEnding;
using zirpax::tables::IsTemporaryName;
using zirpax::tables::MakeTemporary;
using zirpax::tables::RemoveStaleTemporaries;

namespace {

// A fresh folder, removed with what it holds.
class Folder : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zirpax-tables-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Path = pattern;
    }
    void TearDown() override { fs::remove_all(Path); }

    std::string Path;
};

} // namespace

TEST(HasEnding, WhateverTheCaseAndOnlyAfterAName)
{
    struct TCase
    {
        const char* Path;
        const char* Ending;
        bool Has;
    };
    // clang-format off
    const TCase cases[] = {
        {"t.csv.gz", ".gz", true}, {"t.csv.GZ", ".gz", true}, {"p.SvG", ".svg", true},
        {"dir/m.gif", ".gif", true}, {".svg", ".svg", false}, {"dir/.gif", ".gif", false},
        {"x.svg/", ".svg", false}, {"t.csv", ".gz", false}, {"gz", ".gz", false},
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(HasEnding(c.Path, c.Ending), c.Has) << c.Path << " " << c.Ending;
}

// A name of NAME_MAX characters still gets a temporary, shortened, that the cleaning
// of a later run recognises.
TEST_F(Folder, ATemporaryForTheLongestNameFitsAndIsRecognised)
{
    const std::string name(NAME_MAX, 'n');
    const zirpax::tables::TTemporary temporary = MakeTemporary(Path, name);
    ASSERT_GE(temporary.Fd, 0) << std::strerror(errno);
    const std::string made = fs::path(temporary.Path).filename().string();
    EXPECT_LE(made.size(), static_cast<std::size_t>(NAME_MAX));
    EXPECT_TRUE(IsTemporaryName(made)) << made;
    EXPECT_TRUE(made.starts_with(".nnnn"));
    close(temporary.Fd);
}

// The cleaning removes an unlocked temporary only: a held one, and files that merely
// look alike, stay.
TEST_F(Folder, OnlyUnlockedTemporariesAreRemoved)
{
    const zirpax::tables::TTemporary held = MakeTemporary(Path, "held.csv");
    const zirpax::tables::TTemporary left = MakeTemporary(Path, "left.csv");
    ASSERT_GE(held.Fd, 0);
    ASSERT_GE(left.Fd, 0);
    close(left.Fd); // as a killed run's lock goes with the process
    for (const char* name : {".user.zirpax-notes", "user.csv.zirpax-abcdef", ".t.zirpax-abc"})
        std::ofstream(Path + "/" + name) << "the user's\n";
    RemoveStaleTemporaries(Path);
    EXPECT_TRUE(fs::exists(held.Path));
    EXPECT_FALSE(fs::exists(left.Path));
    for (const char* name : {".user.zirpax-notes", "user.csv.zirpax-abcdef", ".t.zirpax-abc"})
        EXPECT_TRUE(fs::exists(Path + "/" + name)) << name;
    close(held.Fd);
}
