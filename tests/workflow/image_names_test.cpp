// The name proposed for a new image and the files a name would replace.
#include "workflow/image_names.h"

#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.h"

namespace {

TEST(NextFreeImageName, CountsUpFromTheStemWithinElevenCharacters) {
    const struct {
        const char* base;
        std::set<std::string> taken;
        const char* want;
    } cases[] = {
        {"MAIN", {}, "MAIN1"},
        {"MAIN", {"MAIN1", "MAIN2"}, "MAIN3"},
        {"MAIN2", {"MAIN1"}, "MAIN2"},  // the digits are the count, not the stem
        {"main", {}, "MAIN1"},
        {"SEAHORSE123", {}, "SEAHORSE1"},
        {"ABCDEFGHIJK", {}, "ABCDEFGHIJ1"},
        {"ABCDEFGHIJK",
         {"ABCDEFGHIJ1", "ABCDEFGHIJ2", "ABCDEFGHIJ3", "ABCDEFGHIJ4", "ABCDEFGHIJ5", "ABCDEFGHIJ6",
          "ABCDEFGHIJ7", "ABCDEFGHIJ8", "ABCDEFGHIJ9"},
         "ABCDEFGHI10"},
        {"12345", {}, "IMAGE1"},  // nothing left of the stem
        {"", {}, "IMAGE1"},
        {"a.b c", {}, "ABC1"},  // characters a name may not hold are left out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const std::string got =
            NextFreeImageName(c.base, [&](const std::string& n) { return c.taken.count(n) > 0; });
        EXPECT_EQ(got, c.want);
        EXPECT_LE(got.size(), 11u);
    }
}

TEST(ExistingImageFiles, ListsOnlyTheFilesThere) {
    testing_support::TempDir tmp;
    std::filesystem::create_directories(tmp.OnC("ZELTO"));
    EXPECT_TRUE(ExistingImageFiles("C:", "\\ZELTO", "DEEP").empty());
    testing_support::WriteBytes(tmp.OnC("ZELTO/DEEP.ZIM"), {1});
    testing_support::WriteBytes(tmp.OnC("ZELTO/DEEP.CTX"), {1});
    testing_support::WriteBytes(tmp.OnC("ZELTO/DEEPER.CLR"), {1});
    EXPECT_EQ(ExistingImageFiles("C:", "\\ZELTO", "Deep"),
              (std::vector<std::string>{"C:\\ZELTO\\Deep.ZIM", "C:\\ZELTO\\Deep.CTX"}));
}

}  // namespace
