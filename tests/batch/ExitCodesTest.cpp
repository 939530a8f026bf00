#include "batch/ExitCodes.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zirpax::batch;

namespace {

// The rows "| CODE | MEANING |" of the manual's table of exit codes, in their order.
std::vector<std::pair<int, std::string>> ManualExitCodes()
{
    std::ifstream manual(ZIRPAX_BATCH_DOC);
    std::vector<std::pair<int, std::string>> rows;
    bool inside = false;
    for (std::string line; std::getline(manual, line);) {
        if (line == "| exit code | meaning |") {
            inside = true;
            continue;
        }
        if (!inside || line.rfind("|---", 0) == 0)
            continue;
        if (line.rfind("| ", 0) != 0)
            break;
        std::istringstream cells(line.substr(2));
        int code = -1;
        std::string bar, meaning;
        cells >> code >> bar;
        std::getline(cells, meaning);
        rows.emplace_back(code, meaning.substr(meaning.find_first_not_of(' ')));
    }
    return rows;
}

} // namespace

// The codes of ExitCodes.h, to which the manual page is held too: docs/batch.md says the
// same codes in the same order, each meaning as the tool gives it, perhaps with more.
TEST(ExitCodes, TheManualSaysWhatTheToolSays)
{
    const std::vector<std::pair<int, std::string>> manual = ManualExitCodes();
    ASSERT_EQ(manual.size(), ExitCodes.size());
    for (std::size_t i = 0; i < manual.size(); ++i) {
        EXPECT_EQ(manual[i].first, ExitCodes[i].Code);
        EXPECT_EQ(manual[i].second.rfind(ExitCodes[i].Meaning, 0), 0u)
            << "docs/batch.md: " << manual[i].second << "\ntool: " << ExitCodes[i].Meaning;
    }
}
