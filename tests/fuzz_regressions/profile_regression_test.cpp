#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_regressions/regression_inputs.h"
#include "platform/profile.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_view_literals;

// A file whose last line ends in CRs without a LF (CRLF lines cut before the last LF): the CRs
// are no part of the value, neither as read nor after a write adds a line behind them.
TEST(ProfileRegression, CrEndingTheFileEndsTheLastValue) {
    struct Case {
        const char* what;
        std::string file;
        std::string_view section, key, value;
    };
    const Case cases[] = {
        {"drive root", "[Drives]\r\nD=/srv/fractals\r", "Drives", "D", "/srv/fractals"},
        {"LF lines", "[Compute]\ncheckpoint=60\r", "Compute", "checkpoint", "60"},
        {"several CRs", "[Compute]\r\nthreads=4\r\r\r", "Compute", "threads", "4"},
        {"found by fuzzing", FuzzInput("profile_cr_at_end.ini"), "Comp(te", "ImageD\x01\0"sv, "4D"},
        {"found by fuzzing, CRs", FuzzInput("profile_crs_at_end.ini"), "", "\xe5\xa9\r\xff", ",s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir home;
        std::ofstream(home.Path() / "config" / "zelto" / "zelto.ini", std::ios::binary) << c.file;
        EXPECT_EQ(platform::GetPrivateProfileString(c.section, c.key, "-", 256, "zelto.ini"),
                  c.value);
        ASSERT_TRUE(platform::WritePrivateProfileString("Added", "Key", "42", "zelto.ini"));
        EXPECT_EQ(platform::GetPrivateProfileString(c.section, c.key, "-", 256, "zelto.ini"),
                  c.value);
        EXPECT_EQ(platform::GetPrivateProfileInt("Added", "key", 0, "zelto.ini"), 42);
    }
}

}  // namespace
