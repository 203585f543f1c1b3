// zelto-render on images wider than 1280: the counts of the plain one-pixel loop, and a kill
// after a checkpoint resumed into the same file; the counts as a 16-bit PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "compute/job.h"
#include "compute/setup.h"
#include "interchange/png.h"
#include "platform/dos_path.h"
#include "reference/reference.h"
#include "support/example_description.h"
#include "support/png_gray16.h"
#include "tools/child_process.h"
#include "tools/render_fixture.h"

using testing_support::Child;
using testing_support::PausedAt;
using testing_support::ReadBytes;
using testing_support::Render;
using testing_support::RunResult;
namespace fs = std::filesystem;

namespace {

struct WideTest : testing_support::RenderFixture {
    // The image of the description Description(name, width, height, depth) as the plain loop
    // computes it, written to a directory of its own.
    std::vector<unsigned char> Plain(const std::string& name, unsigned width, unsigned height,
                                     unsigned depth) {
        ComputeSetup s;
        s.newImageName = s.initialColoring = name;
        s.iterationDepth = std::to_string(depth);
        s.horizontalSize = std::to_string(width);
        s.verticalSize = std::to_string(height);
        s.minXCoord = "-2.0";
        s.maxXCoord = "1.0";
        s.minYCoord = "-1.125";
        s.maxYCoord = "1.125";
        ComputeJob job = FittedJob(s);
        SetStartValues(job);
        const fs::path dir = Dir("plain-" + name);
        return reference::Image(job, platform::DosPathOf((dir / (name + ".ZIM")).string()));
    }
};

}  // namespace

TEST_F(WideTest, FramesOfTodaysScreensAreThePlainLoopsCounts) {
    const struct {
        const char* name;
        unsigned width, height, depth;
    } cases[] = {{"HD", 1920, 1080, 24}, {"UHD", 3840, 2160, 12}};
    for (const auto& c : cases) {
        const fs::path img = Dir(std::string("img-") + c.name);
        const std::string dsc =
            Dsc(std::string(c.name) + ".dsc",
                testing_support::Description(c.name, c.width, c.height, c.depth));
        const RunResult r = Render({"--quiet", "--image-dir", img.string(), dsc});
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        const auto image = ReadBytes(img / (std::string(c.name) + ".ZIM"));
        ASSERT_EQ(image.size(), 160u + 2u * c.width * c.height) << c.name;
        const ImageHeader h = ImageHeader::FromBytes(image.data());
        EXPECT_EQ(h.Width(), c.width);
        EXPECT_EQ(h.Height(), c.height);
        EXPECT_TRUE(image == Plain(c.name, c.width, c.height, c.depth)) << c.name;
    }
}

TEST_F(WideTest, AKilledWideComputationResumesIntoTheSameFile) {
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("wide.dsc", testing_support::Description("WIDE", 4096, 40, 200));
    Child child = PausedAt(21, {"--checkpoint", "60", "--image-dir", img.string(), dsc});
    ASSERT_TRUE(child.ReadUntil("checkpoint at row 21"));
    child.Signal(SIGKILL);
    child.Wait();
    const auto ctx = ReadBytes(img / "WIDE.CTX");
    ASSERT_EQ(ctx.size(), 258u + 16u * 4096u);
    EXPECT_EQ(ComputeJob::FromBytes(ctx.data()).row, 21);
    // Rows 0-15 are in the image; rows 16-20 wait in the context's block.
    EXPECT_EQ(fs::file_size(img / "WIDE.ZIM"), 160u + 2u * 4096u * 16u);

    const RunResult resumed = Render({"--quiet", "--resume", "--image-dir", img.string()});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_FALSE(fs::exists(img / "WIDE.CTX"));
    EXPECT_TRUE(ReadBytes(img / "WIDE.ZIM") == Plain("WIDE", 4096, 40, 200));
}

TEST_F(WideTest, Png16HoldsTheCountsOfTheImageAndItsDescription) {
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("raw.dsc", testing_support::Description("RAW", 1500, 20, 3000));
    const RunResult r = Render({"--quiet", "--png16", "--png24", "--image-dir", img.string(), dsc});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto image = ReadBytes(img / "RAW.ZIM");
    ASSERT_EQ(image.size(), 160u + 2u * 1500u * 20u);
    std::vector<std::uint16_t> counts;
    for (std::size_t i = 160; i < image.size(); i += 2)
        counts.push_back(static_cast<std::uint16_t>(image[i] | image[i + 1] << 8));
    const auto png = testing_support::DecodePng((img / "RAW-16.png").string());
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.bitDepth, 16);
    EXPECT_EQ(png.width, 1500u);
    EXPECT_EQ(png.height, 20u);
    EXPECT_TRUE(png.samples == counts);
    EXPECT_GT(*std::max_element(counts.begin(), counts.end()), 255) << "both bytes are used";
    // The same description as the coloured picture's, which computes the image again.
    const auto described = ReadPngDescription(platform::DosPathOf((img / "RAW.png").string()));
    ASSERT_TRUE(described.has_value());
    EXPECT_EQ(png.description, *described);
}
