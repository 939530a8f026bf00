#include "tables/EarlySync.h"

#include "tables/OutputFile.h"
#include "tests/support/Gzip.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

using zirpax::tables::TEarlySync;
using zirpax::tables::TOutputFile;
using zirpax::tables::TOutputFiles;

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The threads of this process, by id.
std::set<std::string> Threads()
{
    std::set<std::string> ids;
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// The signals thread `id` holds back, as /proc shows them.
std::uint64_t HeldSignals(const std::string& id)
{
    std::ifstream status("/proc/self/task/" + id + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    ADD_FAILURE() << "no SigBlk for thread " << id;
    return 0;
}

} // namespace

// The syncer's thread holds every signal back from its start, whatever the thread that
// made it held: an interrupt goes to a thread that acts on it, never to one that only
// syncs (which would run the handler in the middle of the renames that the command's
// own thread holds interrupts back for).
TEST(EarlySync, ItsThreadHoldsEverySignalBack)
{
    char name[] = "/tmp/zirpax-early-sync-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    const std::set<std::string> before = Threads();
    {
        TEarlySync sync(fd);
        std::vector<std::string> added;
        for (const std::string& id : Threads())
            if (!before.contains(id))
                added.push_back(id);
        ASSERT_EQ(added.size(), 1u);
        const std::uint64_t held = HeldSignals(added.front());
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1})
            EXPECT_TRUE(held >> (signal - 1) & 1) << "signal " << signal;
    }
    close(fd);
}

// Files grown past many syncs in the background, plain and gzip, are whole and in place
// once finished and committed.
TEST(EarlySync, AFileSyncedWhileItGrowsIsWholeWhenFinished)
{
    std::string pattern = (fs::temp_directory_path() / "zirpax-early-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::string text;
    for (int line = 0; text.size() < (std::size_t{9} << 20); ++line)
        text += std::to_string(line) + ",1,2,3," + std::to_string(line * 7 % 1000) + "\n";
    for (const char* name : {"t.csv", "t.csv.gz"}) {
        SCOPED_TRACE(name);
        const std::string path = pattern + "/" + name;
        TOutputFile file(path, "--csv");
        file.Open();
        for (std::size_t at = 0; at < text.size(); at += 100000)
            file.Write(std::string_view(text).substr(at, 100000));
        file.Finish();
        file.Commit();
        EXPECT_TRUE((name == std::string("t.csv") ? ReadWhole(path) : Inflated(path)) == text);
    }
    fs::remove_all(pattern);
}

// A command's files finished together: the big ones' last syncs, plain and gzip, run on
// their own syncers' threads while the others finish, and every file is whole once
// committed.
TEST(EarlySync, FilesFinishedTogetherAreWhole)
{
    std::string pattern = (fs::temp_directory_path() / "zirpax-early-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::string big;
    for (int line = 0; big.size() < (std::size_t{5} << 20); ++line)
        big += std::to_string(line) + ",4,5,6\n";
    // Digits that compress to more than the syncer's step, so the gzip file has one too.
    std::string digits;
    for (std::uint64_t x = 1; digits.size() < (std::size_t{8} << 20);) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        digits += std::to_string(x >> 11) + "\n";
    }
    const std::vector<std::pair<std::string, std::string>> files{
        {"s.csv", "a small one\n"}, {"t.csv", big}, {"u.csv.gz", digits}, {"v.csv", big}};
    TOutputFiles outputs;
    for (const auto& [name, text] : files)
        outputs.Add(pattern + "/" + name, "--csv");
    outputs.Open({});
    for (std::size_t f = 0; f < files.size(); ++f)
        for (std::size_t at = 0; at < files[f].second.size(); at += 65536)
            outputs.All()[f]->Write(std::string_view(files[f].second).substr(at, 65536));
    outputs.Finish();
    outputs.Commit();
    for (const auto& [name, text] : files) {
        const std::string path = pattern + "/" + name;
        EXPECT_TRUE((name.ends_with(".gz") ? Inflated(path) : ReadWhole(path)) == text) << name;
    }
    fs::remove_all(pattern);
}
