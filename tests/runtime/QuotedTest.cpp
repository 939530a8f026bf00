#include "runtime/Quoted.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

// A user's text in a message stays one line of plain text.
TEST(Quoted, ControlCharactersAreShownAsEscapes)
{
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"59,59\r", "'59,59\\r'"}, {"a\nb\tc", "'a\\nb\\tc'"}, {std::string("\0\x1b\x7f", 3), "'\\x00\\x1b\\x7f'"},
        {"plain, ä", "'plain, ä'"}, {"back\\slash", "'back\\slash'"},
    };
    // clang-format on
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(zirpax::Quoted(text), shown);
}
