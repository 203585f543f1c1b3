// zelto-render on regions past the reach of 80-bit numbers, and asked for deep mode inside it:
// the counts of the direct computation, the corners beside the image, the PNG's description.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "compute/coordinates.h"
#include "compute/deep.h"
#include "interchange/description.h"
#include "interchange/png.h"
#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "reference/deep_reference.h"
#include "support/temp_dir.h"
#include "tools/child_process.h"
#include "tools/render_fixture.h"

using testing_support::ReadBytes;
using testing_support::Render;
using testing_support::RunResult;
namespace fs = std::filesystem;

namespace {

// Renders small images of 16 by 12 pixels with zelto-render as a child process and compares the
// 16-bit counts in the .ZIM file with counts that a separate MPFR loop gives for the same corners.
// Corners and Description build the input text, Run starts the program on the fixture's image
// directory, and CountsOf and DirectCounts turn both sides into plain vectors. The reference takes
// its corners from the .ZXY file the run wrote, so a run has to finish before DirectCounts is
// called. Further tests feed a PNG's embedded description back in, or follow zooms frame by frame.
constexpr const char* kColours =
    "RANGE 0 64 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 0 1 0 (0) CONCATENATE\n";

// The size is fixed at 16 by 12, and DirectCounts repeats these two numbers: change them together
// or the two count vectors no longer describe the same grid.
std::string Description(const std::string& corners, const std::string& name, unsigned depth) {
    return corners + "ITER " + std::to_string(depth) + "\nWIDTH 16\nHEIGHT 12\n" + kColours +
           "IMAGEDESC " + name + "\n";
}

// Upper left comes first, so uly is the larger y. The numbers stay text on their way to the
// program, because a double would drop the digits that tell these corners apart.
std::string Corners(const std::string& ulx, const std::string& uly, const std::string& lrx,
                    const std::string& lry) {
    return "ULX " + ulx + "\nULY " + uly + "\nLRX " + lrx + "\nLRY " + lry + "\n";
}

// On the set's edge above the main cardioid, 1e-20 wide.
const std::string kEdge = Corners("-0.50000000000000000000500", "0.602053958922213867922",
                                  "-0.49999999999999999999500", "0.602053958922213867920");

// What follows the header is read as 16-bit values up to the end of the file. A file no longer
// than its header gives an empty vector, and an odd last byte is dropped by the i + 1 test.
std::vector<std::uint16_t> CountsOf(const std::vector<unsigned char>& zim) {
    std::vector<std::uint16_t> counts;
    for (std::size_t i = ImageHeader::kSize; i + 1 < zim.size(); i += 2)
        counts.push_back(platform::GetU16(&zim[i]));
    return counts;
}

struct DeepRenderTest : testing_support::RenderFixture {
    // Not const: the sharding test points it at a second directory, and Run and the readers below
    // look it up at each call.
    fs::path img = Dir("img");

    RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--image-dir", img.string()});
        return Render(args);
    }
    // The image's corners as its coordinates file gives them.
    FullCoordinates CornersOf(const std::string& name) {
        // A missing file reads as empty text. The check is an EXPECT because a method that returns
        // a value cannot use ASSERT; the default coordinates then let the test go on to its other
        // checks.
        const std::vector<unsigned char> text = ReadBytes(img / (name + ".ZXY"));
        const auto c = ParseCoordinatesFile(std::string(text.begin(), text.end()));
        EXPECT_TRUE(c.has_value());
        return c.value_or(FullCoordinates{});
    }
    // The direct MPFR loop's counts over those corners.
    std::vector<std::uint16_t> DirectCounts(const std::string& name, unsigned depth) {
        const FullCoordinates c = CornersOf(name);
        // The corners are the ones the program recorded, so this checks the counts for that region
        // and not whether the region is the one asked for. The limit is 16 bits wide: depths go up
        // to 65535.
        const DeepRequest request{
            {c.minX, c.minY, c.maxX, c.maxY}, 16, 12, static_cast<std::uint16_t>(depth), false};
        // The reference works with 64 bits more than DeepPrecisionBits names for the same request,
        // which keeps its own rounding well below that of the precision under test.
        return reference::DeepCounts({c.minX, c.minY, c.maxX, c.maxY, 16, 12, request.limit, false,
                                      DeepPrecisionBits(request) + 64});
    }
};

TEST_F(DeepRenderTest, PastTheEightyBitEdgeTheCountsAreTheDirectComputations) {
    // Puts the last digits of the second case more than 2,000 decimals down. They move each corner
    // by less than 1e-2000, so the case differs from the first in the length of its numbers rather
    // than in what the region shows.
    const std::string zeros(1990, '0');
    const struct {
        const char* what;
        std::string corners;
    } cases[] = {
        {"1e-20 wide", kEdge},
        {"2,000-digit coordinates",
         Corners("-0.50000000000000000000500" + zeros + "17",
                 "0.602053958922213867922" + zeros + "3",
                 "-0.49999999999999999999500" + zeros + "29", "0.602053958922213867920" + zeros)},
    };
    // Numbers the images EDGE0 and EDGE1, so that the second case cannot pass on files left by the
    // first.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "EDGE" + std::to_string(n++);
        const RunResult r = Run({Dsc(name + ".dsc", Description(c.corners, name, 1500))});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(name + " (deep mode)"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("depth 1500, deep mode"), std::string::npos) << r.err;
        const auto counts = CountsOf(ReadBytes(img / (name + ".ZIM")));
        const auto direct = DirectCounts(name, 1500);
        EXPECT_EQ(counts, direct);
        // No flat image: the region has structure at this depth.
        EXPECT_NE(*std::min_element(direct.begin(), direct.end()),
                  *std::max_element(direct.begin(), direct.end()));
    }
}

TEST_F(DeepRenderTest, TheDeepPngsDescriptionComputesTheSameImage) {
    const RunResult first = Run({"--png24", Dsc("first.dsc", Description(kEdge, "FIRST", 400))});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto text = ReadPngDescription(platform::DosPathOf((img / "FIRST.png").string()));
    ASSERT_TRUE(text.has_value());
    // The full corners, not the header's 31 characters.
    const FullCoordinates corners = CornersOf("FIRST");
    // The upper left y is maxY and the lower right y is minY, hence LRY against minY. The line end
    // in the searched text makes the match cover the whole value: a longer number starting with
    // the same digits would not do.
    EXPECT_NE(text->find("ULX " + corners.minX + "\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("LRY " + corners.minY + "\n"), std::string::npos) << *text;

    std::string again = *text;
    // "IMAGEDESC FIRST" is 15 characters long. The new name keeps the second run's files beside
    // the first's, so both can be compared; were the line absent, replace would throw and fail the
    // test.
    again.replace(again.find("IMAGEDESC FIRST"), 15, "IMAGEDESC AGAIN");
    const RunResult second = Run({Dsc("again.dsc", again)});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto a = ReadBytes(img / "FIRST.ZIM");
    const auto b = ReadBytes(img / "AGAIN.ZIM");
    EXPECT_EQ(CornersOf("AGAIN"), corners);
    EXPECT_EQ(CountsOf(b), CountsOf(a));
    // The header's texts (what follows each text's end is the set-up's leftovers, as always).
    const ImageHeader ha = ImageHeader::FromBytes(a.data()), hb = ImageHeader::FromBytes(b.data());
    for (auto field : {&ImageHeader::minXText, &ImageHeader::minYText, &ImageHeader::maxXText,
                       &ImageHeader::maxYText}) {
        EXPECT_EQ(ImageHeader::FieldText(hb.*field, ImageHeader::kTextSize),
                  ImageHeader::FieldText(ha.*field, ImageHeader::kTextSize));
    }
    EXPECT_EQ(hb.totalCount, ha.totalCount);
}

TEST_F(DeepRenderTest, VerifySaysHowManyPixelsMatchTheDirectComputation) {
    const RunResult deep =
        Run({"--quiet", "--verify", "25", Dsc("v.dsc", Description(kEdge, "VERIFY", 300))});
    ASSERT_EQ(deep.exitCode, 0) << deep.err;
    const std::size_t at = deep.err.find("VERIFY: verify: ");
    ASSERT_NE(at, std::string::npos) << deep.err;
    unsigned match = 0, checked = 0;
    ASSERT_EQ(std::sscanf(deep.err.c_str() + at, "VERIFY: verify: %u of %u pixels match", &match,
                          &checked),
              2)
        << deep.err;
    EXPECT_EQ(match, checked);
    // Without this, "0 of 0 pixels match" would pass the comparison above. The number given to
    // --verify is a lower bound here, not an exact count.
    EXPECT_GE(checked, 25u);

    // An 80-bit image has nothing to verify, and says so.
    const RunResult plain =
        Run({"--verify", "5",
             Dsc("p.dsc", Description(Corners("-2", "1.5", "1", "-1.5"), "PLAIN", 50))});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.err.find("PLAIN: --verify checks deep images"), std::string::npos) << plain.err;
    // A .ZXY file accompanies the deep images in these tests; its absence shows that this one was
    // computed with 80-bit numbers.
    EXPECT_FALSE(fs::exists(img / "PLAIN.ZXY"));
}

TEST_F(DeepRenderTest, DeepOptionGivesTheDirectCountsInsideTheEightyBitRange) {
    // 1e-12 wide near a Misiurewicz point: 80-bit numbers tell these pixels apart.
    const std::string near =
        Corners("-0.1011639676510", "0.9562865108025", "-0.1011639676400", "0.9562865107975");
    const RunResult r = Run({"--deep", "--png24", Dsc("m.dsc", Description(near, "MISIU", 500))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("MISIU (deep mode)"), std::string::npos) << r.err;
    // Computed once from the first run's corners and used for both runs, so the second image is
    // held to the same reference and not merely to the first image.
    const std::vector<std::uint16_t> direct = DirectCounts("MISIU", 500);
    EXPECT_EQ(CountsOf(ReadBytes(img / "MISIU.ZIM")), direct);

    // Its PNG's description asks for deep mode itself: computed again without --deep, the same
    // counts and corners.
    const auto text = ReadPngDescription(platform::DosPathOf((img / "MISIU.png").string()));
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\nMODE DEEP\n"), std::string::npos) << *text;
    std::string again = *text;
    again.replace(again.find("IMAGEDESC MISIU"), 15, "IMAGEDESC AGAIN");
    const RunResult second = Run({Dsc("again.dsc", again)});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.err.find("AGAIN (deep mode)"), std::string::npos) << second.err;
    EXPECT_EQ(CountsOf(ReadBytes(img / "AGAIN.ZIM")), direct);
    EXPECT_EQ(CornersOf("AGAIN"), CornersOf("MISIU"));
}

TEST_F(DeepRenderTest, DeepOptionComputesEveryFrameOfAZoomInDeepMode) {
    const std::string from =
        Dsc("from.dsc",
            Description(Corners("-0.1011639677", "0.9562865109", "-0.1011639676", "0.9562865107"),
                        "NEAR", 500));
    const std::string to = Dsc("to.dsc", Description(Corners("-0.1011639676510", "0.9562865108025",
                                                             "-0.1011639676400", "0.9562865107975"),
                                                     "NEAR", 500));
    const RunResult r = Run({"--quiet", "--deep", "--zoom-frames", "3", from, to});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Frames take the first description's name and a four-digit number from 0. DirectCounts needs
    // the .ZXY of each, so a frame computed without deep mode would fail here as well.
    for (const std::string name : {"NEAR0000", "NEAR0001", "NEAR0002"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CountsOf(ReadBytes(img / (name + ".ZIM"))), DirectCounts(name, 500));
        const auto dsc = ReadBytes(img / (name + ".DSC"));
        EXPECT_NE(std::string(dsc.begin(), dsc.end()).find("\nMODE DEEP\n"), std::string::npos);
    }
}

TEST_F(DeepRenderTest, ARegionDeepModeCannotComputeIsRefusedByName) {
    // Wider than any exponent 80-bit numbers hold reaches, and narrower than any pixel spacing
    // deep mode handles.
    const std::string tiny = Corners("0.25", "1e-6000", "0.25000001", "-1e-6000");
    const RunResult r = Run({Dsc("t.dsc", Description(tiny, "TINY", 50))});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("deep mode cannot compute this region"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(img / "TINY.ZIM"));
}

// The width of an image's region in MPFR: from its coordinates file, else its header.
double WidthOf(const fs::path& dir, const std::string& name) {
    std::string minX, maxX;
    // The coordinates file is preferred because the header's text fields are too short for a deep
    // image's corners.
    if (fs::exists(dir / (name + ".ZXY"))) {
        const auto text = ReadBytes(dir / (name + ".ZXY"));
        const auto c = ParseCoordinatesFile(std::string(text.begin(), text.end()));
        EXPECT_TRUE(c.has_value());
        minX = c->minX;
        maxX = c->maxX;
    } else {
        const ImageHeader h = ImageHeader::FromBytes(ReadBytes(dir / (name + ".ZIM")).data());
        minX = ImageHeader::FieldText(h.minXText, ImageHeader::kTextSize);
        maxX = ImageHeader::FieldText(h.maxXText, ImageHeader::kTextSize);
    }
    // The subtraction needs the long precision: corners near -0.5 that lie 1e-30 apart are the
    // same number as doubles, and their difference would be 0. At 512 bits, about 154 decimals,
    // the width survives, and just the result is rounded to a double.
    mpfr_t a, b;
    mpfr_inits2(512, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(a, minX.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(b, maxX.c_str(), 10, MPFR_RNDN);
    mpfr_sub(b, b, a, MPFR_RNDN);
    const double w = mpfr_get_d(b, MPFR_RNDN);
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
    return w;
}

TEST_F(DeepRenderTest, AZoomCrossesTheEightyBitEdgeWithoutASeam) {
    // From 1e-14 wide, which 80-bit numbers resolve, to 1e-30 on the same point of the set's edge.
    const std::string from =
        Dsc("from.dsc", Description(Corners("-0.500000000000005", "0.602053958922221761792",
                                            "-0.499999999999995", "0.602053958922210117922"),
                                    "FROM", 1500));
    const std::string to =
        Dsc("to.dsc",
            Description(Corners("-0.5000000000000000000000000000005",
                                "0.60205395892221386792234743694570935909299612376344157382846",
                                "-0.4999999999999999999999999999995",
                                "0.60205395892221386792234743694495935909299612376344157382846"),
                        "TO", 1500));
    constexpr unsigned kFrames = 8;
    const RunResult r = Run({"--quiet", "--zoom-frames", "8", from, to});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Every frame the one before it shrunk by the same factor, 80-bit frames and deep alike (to
    // the rounding of the 80-bit frames' bounds, a thousandth of their width here).
    const double factor = std::pow(WidthOf(img, "FROM0007") / WidthOf(img, "FROM0000"), 1.0 / 7);
    unsigned deep = 0;
    for (unsigned k = 0; k + 1 < kFrames; ++k) {
        const std::string name = "FROM000" + std::to_string(k);
        const std::string next = "FROM000" + std::to_string(k + 1);
        EXPECT_NEAR(WidthOf(img, next) / WidthOf(img, name), factor, factor * 2e-3) << name;
        // Looks at the later frame of each pair, thus at frames 1 to 7. Frame 0 is checked on its
        // own below; with frames 0 and 1 in 80-bit numbers, six deep ones remain.
        deep += fs::exists(img / (next + ".ZXY")) ? 1 : 0;
    }
    EXPECT_FALSE(fs::exists(img / "FROM0000.ZXY"));
    EXPECT_FALSE(fs::exists(img / "FROM0001.ZXY"));
    EXPECT_EQ(deep, kFrames - 2);
    // A deep frame's counts are the direct computation's; its description keeps its corners.
    EXPECT_EQ(CountsOf(ReadBytes(img / "FROM0004.ZIM")), DirectCounts("FROM0004", 1500));
    const auto dsc = ReadBytes(img / "FROM0004.DSC");
    // The leading :: selects the type: inside this unnamed namespace the helper function
    // Description hides it.
    const ::Description d = ParseDescriptionText(std::string(dsc.begin(), dsc.end()));
    ASSERT_TRUE(d.ulx.has_value());
    // More than 40 characters cannot have come from the header's 31-character fields.
    EXPECT_GT(d.ulx->size(), 40u) << *d.ulx;

    // Two shards give the files of one run.
    const fs::path one = img;
    img = Dir("sharded");
    // The second shard runs first, so the result may not depend on shard 0 having prepared
    // anything.
    for (const char* shard : {"1/2", "0/2"})
        ASSERT_EQ(Run({"--quiet", "--shard", shard, "--zoom-frames", "8", from, to}).exitCode, 0);
    // Compares byte for byte, whatever the kind of file. One missing from the sharded directory
    // reads as empty and so differs from a counterpart with content.
    for (const auto& e : fs::directory_iterator(one))
        EXPECT_EQ(ReadBytes(img / e.path().filename()), ReadBytes(e.path())) << e.path();
}

}  // namespace
