// The 16-bit grey PNG decoded with libpng: its samples are the image's counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "interchange/export_fixture.h"
#include "interchange/png16.h"
#include "support/png_gray16.h"

using testing_support::CountAt;
using testing_support::DecodePng;
using testing_support::ExportFixture;

namespace {

using Png16Test = ExportFixture;

TEST_F(Png16Test, TheSamplesAreTheCountsAndTheTextTheDescription) {
    const struct {
        unsigned width, height;
        std::uint16_t limit;
        std::size_t stored;  // counts in the image file; the rest read as the limit
    } cases[] = {
        {1, 1, 1, SIZE_MAX},
        {7, 3, 120, SIZE_MAX},
        // Counts past 255 need both bytes of a sample; the file stops part way.
        {33, 9, 65535, 33 * 4 + 5},
        {300, 2, 4000, SIZE_MAX},
    };
    const std::string text = "ITER 90\nIMAGEDESC IMG\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string image = MakeImage("IMG", c.width, c.height, c.limit, c.stored);
        const PngResult r = WritePng16("C:\\ZELTO\\IMG-16.png", image, text);
        ASSERT_TRUE(r) << Describe(r);
        const auto png = DecodePng(tmp.OnC("ZELTO/IMG-16.png").string());
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.bitDepth, 16);
        EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(png.description, text);
        std::vector<std::uint16_t> expected;
        for (std::size_t i = 0; i < std::size_t{c.width} * c.height; ++i) {
            const auto x = static_cast<unsigned>(i % c.width),
                       y = static_cast<unsigned>(i / c.width);
            expected.push_back(i < c.stored ? std::min(CountAt(x, y, c.limit), c.limit) : c.limit);
        }
        EXPECT_EQ(png.samples, expected);
    }
}

TEST_F(Png16Test, AMissingImageLeavesNoFile) {
    const PngResult r = WritePng16("C:\\ZELTO\\NONE-16.png", "C:\\ZELTO\\NONE.ZIM", "x");
    EXPECT_EQ(r.status, BmpResult::Status::kCannotReadImage);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/NONE-16.png")));
}

}  // namespace
