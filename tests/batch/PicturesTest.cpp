#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The shared libraries the tool names in its dynamic section, as the loader reads them.
std::vector<std::string> NeededLibraries(const std::string& executable)
{
    std::vector<std::string> needed;
    FILE* pipe = popen(("readelf -d '" + executable + "'").c_str(), "r");
    if (!pipe)
        return needed;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        const std::size_t open = text.find("Shared library: [");
        if (open != std::string::npos)
            needed.push_back(text.substr(open + 17, text.find(']', open) - open - 17));
    }
    EXPECT_EQ(pclose(pipe), 0) << "readelf failed";
    return needed;
}

// Every command pays for what it loads at its start; Qt comes only with a picture,
// from the pictures' module.
TEST(Pictures, TheToolLinksNoQt)
{
    const std::vector<std::string> needed = NeededLibraries(ZIRPAX_BATCH_EXECUTABLE);
    ASSERT_FALSE(needed.empty()) << "no NEEDED entries read";
    for (const std::string& library : needed)
        EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
}

TEST(Pictures, TheModuleBringsQt)
{
    bool qt = false;
    for (const std::string& library : NeededLibraries(ZIRPAX_BATCH_PICTURES_MODULE))
        qt = qt || library.find("libQt6Gui") != std::string::npos;
    EXPECT_TRUE(qt);
}

} // namespace
