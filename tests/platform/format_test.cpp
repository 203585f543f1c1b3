/*
 * Checks that printf-style formatting returns the whole text whatever its length, and that the
 * message for a failed opening is built the same way.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Format, TextOfAnyLength) {
    EXPECT_EQ(platform::Format("%s", ""), "");
    EXPECT_EQ(platform::Format("%d-%04x", -3, 0xbeefu), "-3-beef");
    const std::string longText(700, 'x');
    EXPECT_EQ(platform::Format("[%s]", longText.c_str()), "[" + longText + "]");
}

// The code prints as unsigned hex without padding, so 5 gives 0x5 and -1 gives 0xffffffff.
TEST(Format, OpeningErrorKeepsThePathWholeAndTheCodeAt32Bits) {
    struct Case {
        std::string path;
        int osError;
        std::string want;
    } cases[] = {
        {"C:\\ZELTO\\A.CLR", 5, "Opening C:\\ZELTO\\A.CLR returned a 0x5."},
        {"C:\\ZELTO\\MAIN.ZIM", 0x2a, "Opening C:\\ZELTO\\MAIN.ZIM returned a 0x2a."},
        {"", -1, "Opening  returned a 0xffffffff."},
        {"C:\\" + std::string(400, 'D'), 2,
         "Opening C:\\" + std::string(400, 'D') + " returned a 0x2."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::OpeningErrorText(c.path, c.osError), c.want) << c.path.size();
}

}  // namespace
