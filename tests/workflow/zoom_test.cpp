/*
 * Checks a zoom as a series of frames between two set-ups: the regions, depths, band starts and
 * names of the frames, and how the frames are shared out among processes. The parameterised tests
 * build a ZoomSequence for each pair of ends and measure it twice, once from the bounds written in
 * the description texts and once from the regions it returns. Expected factors and fixed points
 * are worked out here from the end frames, so an error in the sequence is not repeated in the
 * expectation. The remaining tests compare the helper functions with tables of worked values.
 */
#include "workflow/zoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Arguments come as upper left corner, then lower right, so the upper y is the maximum and the
// lower y the minimum. The default size of 64 x 48 has the 4:3 shape of the regions below.
ComputeSetup Region(const char* ulx, const char* uly, const char* lrx, const char* lry,
                    const char* depth = "64", const char* width = "64", const char* height = "48") {
    ComputeSetup s;
    s.minXCoord = ulx;
    s.maxYCoord = uly;
    s.maxXCoord = lrx;
    s.minYCoord = lry;
    s.iterationDepth = depth;
    s.horizontalSize = width;
    s.verticalSize = height;
    s.newImageName = s.initialColoring = "END";
    return s;
}

// Regions of the image's 4:3 aspect with bounds exact in binary, so that fitting keeps them.
const ComputeSetup kWide = Region("-2", "1.125", "1", "-1.125");
// Width 3/256 against 3 for kWide, a ratio of exactly 1/256.
const ComputeSetup kDeep = Region("-0.748046875", "0.12939453125", "-0.736328125", "0.12060546875");
// The size of kWide, moved by 1 to the right and 1 up.
const ComputeSetup kBeside = Region("-1", "2.125", "2", "-0.125");
// Three quarters of the width of kWide, for a zoom whose factor lies close to 1.
const ComputeSetup kNearer = Region("-1.625", "0.84375", "0.625", "-0.84375");
// 2^-30 of the first width, to 21 decimals.
const ComputeSetup kDeeper = Region("-0.746093751396983861923", "0.109375001047737896442",
                                    "-0.746093748603016138077", "0.109374998952262103558");

// Reads into a long double, as a double would drop digits that the deep regions depend on. Text
// that is not a number fails the test but lets it go on with 0.
long double Scan(const std::string& text) {
    long double v = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%Lf", &v), 1) << text;
    return v;
}

// The bounds each frame's description file states, read back from its text.
std::vector<ZoomRegion> WrittenRegions(const ZoomSequence& z) {
    // Goes through the text and the parser, so the digits actually written are what gets measured.
    // The four values are stored as left, bottom, right, top.
    std::vector<ZoomRegion> out;
    for (unsigned k = 0; k < z.Frames(); ++k) {
        const Description d = ParseDescriptionText(z.DescriptionText(k));
        out.push_back({Scan(*d.ulx), Scan(*d.lry), Scan(*d.lrx), Scan(*d.uly)});
    }
    return out;
}

// There must be at least two frames, since the tests divide by frames - 1. The name also becomes
// part of the test's name.
struct ZoomCase {
    const char* what;
    ComputeSetup from, to;
    unsigned frames;
};

class ZoomPath : public testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomPath, EndsAreTheDescriptionsOwnAndTheFactorIsConstantToTheLastDigitWritten) {
    const ZoomCase& c = GetParam();
    const ZoomSequence z(c.from, c.to, Description{}, c.frames, "Z");
    const std::vector<ZoomRegion> r = WrittenRegions(z);
    // The ends: the texts as given, so that the frames compute what the descriptions compute.
    for (const auto& [k, end] : {std::pair{0u, c.from}, std::pair{c.frames - 1, c.to}}) {
        // Compared as strings: an end that had been converted to a number and printed again could
        // differ in its digits while having nearly the same value.
        const ComputeSetup s = z.Setup(k);
        EXPECT_EQ(s.minXCoord, end.minXCoord);
        EXPECT_EQ(s.maxXCoord, end.maxXCoord);
        EXPECT_EQ(s.minYCoord, end.minYCoord);
        EXPECT_EQ(s.maxYCoord, end.maxYCoord);
    }
    // The factor the ends give, found independently of the sequence.
    const long double first = r.front().maxX - r.front().minX;
    const long double last = r.back().maxX - r.back().minX;
    // Between the ends lie frames - 1 steps. For "in" the ratio 1/256 over 8 steps gives a factor
    // of 1/2 per frame.
    const long double s = std::pow(last / first, 1.0L / (c.frames - 1));
    EXPECT_NEAR(static_cast<double>(z.FactorPerFrame()), static_cast<double>(s), 1e-15);
    // Each bound is its 80-bit value to the last written digit, and that value is the exact one
    // to its last bit: the widths agree with the factor to what those allow, and no more.
    auto slack = [](long double lo0, long double hi0, long double lo1, long double hi1) {
        // A long double with a 64-bit mantissa has its last bit at 2^-63 for values near 1, hence
        // the scaling of the summed bounds. The added 2e-21 covers four bounds rounded to 21
        // decimals, each off by at most half a unit.
        return std::ldexp(std::fabs(lo0) + std::fabs(hi0) + std::fabs(lo1) + std::fabs(hi1), -63) +
               2e-21L;
    };
    for (unsigned k = 0; k + 1 < c.frames; ++k) {
        const ZoomRegion& a = r[k];
        const ZoomRegion& b = r[k + 1];
        // The difference is formed in long double and compared with EXPECT_LE, because EXPECT_NEAR
        // takes doubles and converting the widths would lose more than the slack allows. Comparing
        // neighbours keeps errors from adding up over 120 frames.
        EXPECT_LE(std::fabs((b.maxX - b.minX) - s * (a.maxX - a.minX)),
                  slack(a.minX, a.maxX, b.minX, b.maxX))
            << c.what << ", width of frame " << k + 1;
        EXPECT_LE(std::fabs((b.maxY - b.minY) - s * (a.maxY - a.minY)),
                  slack(a.minY, a.maxY, b.minY, b.maxY))
            << c.what << ", height of frame " << k + 1;
    }
}

TEST_P(ZoomPath, OnePointKeepsItsPlaceInThePicture) {
    const ZoomCase& c = GetParam();
    const ZoomSequence z(c.from, c.to, Description{}, c.frames, "Z");
    const ZoomRegion a = z.Region(0), b = z.Region(c.frames - 1);
    const long double S = (b.maxX - b.minX) / (a.maxX - a.minX);
    // With equal widths the divisor 1 - S below would be zero. The exact comparison works because
    // the bounds of the pan are exact in binary.
    if (S == 1.0L)
        GTEST_SKIP() << "a pan has no fixed point (APanMovesByTheSameStep)";
    // The point that the similarity taking the first region to the last leaves in place.
    const long double px = (b.minX - S * a.minX) / (1 - S);
    // The point solves p = S p + t, where t is the shift between the regions. For "in", px =
    // (-0.748046875 + 2/256) / (255/256), about -0.74314, which lies 0.419 of the width from the
    // left edge in both end frames. For y the top edge serves as origin, as in the check below.
    const long double py = (b.maxY - S * a.maxY) / (1 - S);
    for (unsigned k = 0; k < c.frames; ++k) {
        // A fixed error in a bound is a larger share of a smaller picture, so the tolerance is
        // divided by the lesser of the two heights. At the deepest frame of "deep" it comes to
        // about 8e-9, while for wide regions the added 1e-15 dominates.
        const ZoomRegion f = z.Region(k);
        // To the last bits of the bounds, seen through the smaller picture.
        const double tolerance =
            static_cast<double>(std::ldexp(std::fabs(px) + std::fabs(py) + 4, -58) /
                                std::min(f.maxY - f.minY, a.maxY - a.minY)) +
            1e-15;
        EXPECT_NEAR(static_cast<double>((px - f.minX) / (f.maxX - f.minX)),
                    static_cast<double>((px - a.minX) / (a.maxX - a.minX)), tolerance)
            << c.what << ", frame " << k;
        EXPECT_NEAR(static_cast<double>((f.maxY - py) / (f.maxY - f.minY)),
                    static_cast<double>((a.maxY - py) / (a.maxY - a.minY)), tolerance)
            << c.what << ", frame " << k;
    }
}

// Equal widths: a pan, by the same step from frame to frame.
TEST(Zoom, APanMovesByTheSameStep) {
    // The left edge goes from -2 to -1 in three steps, so it moves by 1/3 per frame.
    const unsigned frames = 4;
    const ZoomSequence z(kWide, kBeside, Description{}, frames, "Z");
    const ZoomRegion a = z.Region(0), b = z.Region(frames - 1);
    // Exact equality is the precondition of this test: both widths are 3, with no rounding.
    ASSERT_EQ(b.maxX - b.minX, a.maxX - a.minX);
    for (unsigned k = 1; k < frames; ++k) {
        EXPECT_NEAR(static_cast<double>(z.Region(k).minX - z.Region(k - 1).minX),
                    static_cast<double>((b.minX - a.minX) / (frames - 1)), 1e-15)
            << "frame " << k;
    }
}

// The factors cover fast and slow changes in both directions: "in" halves the width per frame,
// "out" multiplies it by 4, "slow" has about 0.944 and "deep" about 0.84. With two frames there is
// nothing between the ends.
INSTANTIATE_TEST_SUITE_P(
    Zoom, ZoomPath,
    testing::Values(ZoomCase{"in", kWide, kDeep, 9}, ZoomCase{"out", kDeep, kWide, 5},
                    ZoomCase{"two frames", kWide, kDeep, 2}, ZoomCase{"pan", kWide, kBeside, 4},
                    ZoomCase{"slow", kWide, kNearer, 6}, ZoomCase{"slow out", kNearer, kWide, 6},
                    ZoomCase{"deep", kWide, kDeeper, 120},
                    ZoomCase{"deep out", kDeeper, kWide, 120}),
    [](const testing::TestParamInfo<ZoomCase>& i) {
        // Test names may hold only letters, digits and underscores, so "slow out" becomes
        // slow_out. The names must also stay distinct after the replacement.
        std::string name = i.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(Zoom, DepthIsGeometricAndBandsScaleWithIt) {
    // The depth follows from * (to / from)^(k / (frames - 1)): frame 1 of 5 from 100 to 1600 is
    // 100 * 16^(1/4) = 200. Half-way from 1 to 65535 the root is 255.998, which must come out as
    // 256 and not be cut to 255.
    struct {
        unsigned k, frames, from, to, depth;
    } const depths[] = {
        {0, 5, 100, 1600, 100},  {1, 5, 100, 1600, 200}, {2, 5, 100, 1600, 400},
        {4, 5, 100, 1600, 1600}, {1, 3, 256, 256, 256},  {1, 3, 1600, 100, 400},
        {1, 3, 1, 65535, 256},
    };
    for (const auto& d : depths)
        EXPECT_EQ(ZoomDepth(d.k, d.frames, d.from, d.to), d.depth) << d.k << " of " << d.frames;

    // A start is scaled by depth / from: 128 * 1024 / 256 = 512. For 255 * 100 / 256 = 99.6,
    // rounding up would give 100, the depth itself, so 99 is expected. The last row goes far
    // beyond 16 bits and must stop at 65535 instead of wrapping round.
    struct {
        std::uint16_t start;
        unsigned from, depth;
        std::uint16_t scaled;
    } const bands[] = {
        {0, 256, 1024, 0},          {128, 256, 1024, 512},
        {255, 256, 512, 510},       {255, 256, 100, 99},  // stays below the smaller depth
        {60000, 100, 65535, 65535},
    };
    for (const auto& b : bands)
        EXPECT_EQ(ScaledBandStart(b.start, b.from, b.depth), b.scaled) << b.start;
}

TEST(Zoom, EveryFrameTakesTheFirstDescriptionsColoursWithItsOwnDepth) {
    const Description from = ParseDescriptionText(
        "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\n"
        "RANGE 1 36 RGBSYM REDTOBLUE (0,0,0)-(255,255,255)\n"
        "BAND 0 31 1 0 (0,1) CONCATENATE\n"
        "BAND 32 63 2 1 (1) ALTERNATE\n");
    // The last set-up brings only its region and depth; the ranges and bands come from the
    // description above. From 64 to 256 in three frames, the middle depth is 128.
    ComputeSetup to = kDeep;
    to.iterationDepth = "256";
    const ZoomSequence z(kWide, to, from, 3, "DEEP");
    struct {
        // The second band starts at 32 for depth 64, half the depth, and must stay at half: 64 of
        // 128, then 128 of 256.
        unsigned k;
        const char* name;
        std::uint16_t depth, secondBand;
    } const frames[] = {
        {0, "DEEP0000", 64, 32}, {1, "DEEP0001", 128, 64}, {2, "DEEP0002", 256, 128}};
    for (const auto& f : frames) {
        const Description d = ParseDescriptionText(z.DescriptionText(f.k));
        EXPECT_EQ(d.name, f.name);
        EXPECT_EQ(d.iter, std::to_string(f.depth));
        EXPECT_EQ(d.width, "64");
        EXPECT_EQ(d.height, "48");
        // Asserted, not just expected, because the next lines index the second range; the band
        // count below is treated likewise.
        ASSERT_EQ(d.nranges, 2);
        EXPECT_EQ(d.ranges[1].length, 36);
        EXPECT_EQ(d.ranges[1].dir, REDTOBLUE);
        EXPECT_EQ(d.ranges[0].start.red, 255);
        ASSERT_EQ(d.nbands, 2);
        EXPECT_EQ(d.bands[0].start, 0);
        EXPECT_EQ(d.bands[1].start, f.secondBand);
        // Only the start of a band scales with the depth. Its width and its alternation stay as
        // the first description gave them.
        EXPECT_EQ(d.bands[1].width, 2);
        EXPECT_EQ(d.bands[1].alternate, 1);
        // The sum of the two range lengths, 100 + 36, which does not change with the depth.
        EXPECT_EQ(d.nentries, 136);
    }
}

TEST(Zoom, FrameNamesAreImageNames) {
    // The number is padded to four digits and grows beyond that when needed, so 12345 keeps all
    // five.
    EXPECT_EQ(FrameName("ZOOM", 7), "ZOOM0007");
    EXPECT_EQ(FrameName("ZOOM", 12345), "ZOOM12345");
    // A prefix and its longest frame number must fit in eleven characters. With 10000 frames the
    // last is 9999, and 7 + 4 = 11 fits; one frame more needs five digits and makes 12. An empty
    // prefix is allowed, as the digits alone form a name.
    struct {
        const char* prefix;
        unsigned frames;
        bool valid;
    } const prefixes[] = {
        {"ABCDEFG", 10000, true}, {"ABCDEFGH", 10, false}, {"ABCDEFG", 10001, false},
        {"A-B_9", 10, true},      {"", 10, true},          {"A.B", 10, false},
        {"A/B", 10, false},       {"A B", 10, false},
    };
    for (const auto& p : prefixes)
        EXPECT_EQ(IsValidFramePrefix(p.prefix, p.frames), p.valid) << p.prefix << " " << p.frames;

    // The default is upper-cased and cut to the room the digits leave: seven characters for 100
    // frames, six for 20000.
    EXPECT_EQ(DefaultFramePrefix("deep", 100), "DEEP");
    EXPECT_EQ(DefaultFramePrefix("LONGNAME123", 100), "LONGNAM");
    EXPECT_EQ(DefaultFramePrefix("LONGNAME123", 20000), "LONGNA");
}

TEST(Zoom, ShardsFromTheCommandLineAndFromAJobArray) {
    // The index counts from 0 and must be below the count, which rules out 4/4 and 0/0. Signs, a
    // missing part and trailing characters are refused too.
    struct {
        const char* text;
        bool valid;
        unsigned index, count;
    } const given[] = {
        {"0/1", true, 0, 1}, {"3/4", true, 3, 4},   {"4/4", false, 0, 0},  {"0/0", false, 0, 0},
        {"1", false, 0, 0},  {"-1/4", false, 0, 0}, {"1/-4", false, 0, 0}, {"1/4x", false, 0, 0},
        {"/4", false, 0, 0}, {"", false, 0, 0},
    };
    for (const auto& g : given) {
        const auto shard = ParseShard(g.text);
        ASSERT_EQ(shard.has_value(), g.valid) << g.text;
        // A refused text has no shard, so 0/0 stands in and matches the zeros in its row.
        const ZoomShard got = shard.value_or(ZoomShard{0, 0});
        EXPECT_EQ(got.index, g.index) << g.text;
        EXPECT_EQ(got.count, g.count) << g.text;
    }

    // The index is the task id less the lowest id: 5 - 4 = 1 of 4. An index that reaches the count
    // is an error, as with 6 - 0 = 6 of 4 and 7 - 3 = 4 of 2. An id without a count is an error as
    // well, whereas no id at all simply gives no shard.
    struct {
        const char *id, *count, *min;
        bool shard;
        unsigned index;
        bool error;
    } const arrays[] = {
        {nullptr, nullptr, nullptr, false, 0, false},  // not in an array: every frame
        {"2", "4", "0", true, 2, false},
        {"5", "4", "4", true, 1, false},  // --array=4-7
        {"6", "4", "0", false, 0, true},  // --array=0-6:2
        {"3", "2", "3", true, 0, false},
        {"7", "2", "3", false, 0, true},  // --array=3,7
        {"x", "4", "0", false, 0, true},
        {"1", nullptr, nullptr, false, 0, true},
    };
    for (const auto& a : arrays) {
        const ArrayShard s = ShardOfArrayTask(a.id, a.count, a.min);
        EXPECT_EQ(s.shard.has_value(), a.shard) << (a.id ? a.id : "unset");
        EXPECT_EQ(!s.error.empty(), a.error) << (a.id ? a.id : "unset");
        EXPECT_EQ(s.shard.value_or(ZoomShard{}).index, a.index) << (a.id ? a.id : "unset");
    }
}

// However the frames are divided, each frame is in exactly one shard, and shard I holds the
// frames k with k mod N = I.
TEST(Zoom, EveryFrameBelongsToExactlyOneShard) {
    // More shards than frames is a valid division: with 3 frames in 5, the last two shards are
    // empty.
    const struct {
        unsigned frames, count;
        std::vector<std::vector<unsigned>> shards;  // the frames of shard 0, 1, ...
    } cases[] = {
        {2, 1, {{0, 1}}},
        {7, 3, {{0, 3, 6}, {1, 4}, {2, 5}}},
        {5, 5, {{0}, {1}, {2}, {3}, {4}}},
        {3, 5, {{0}, {1}, {2}, {}, {}}},
        {9, 2, {{0, 2, 4, 6, 8}, {1, 3, 5, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames in " + std::to_string(c.count));
        ASSERT_EQ(c.shards.size(), c.count);
        // Counts the shards that claim a frame. A 0 would be a frame nobody computes, a 2 one
        // computed twice, and the final comparison catches both.
        std::vector<unsigned> owners(c.frames, 0);
        for (unsigned i = 0; i < c.count; ++i) {
            const ZoomShard shard{i, c.count};
            std::vector<unsigned> mine;
            for (unsigned k = 0; k < c.frames; ++k) {
                if (shard.Has(k)) {
                    mine.push_back(k);
                    ++owners[k];
                }
            }
            EXPECT_EQ(mine, c.shards[i]) << "shard " << i;
        }
        EXPECT_EQ(owners, std::vector<unsigned>(c.frames, 1u)) << "shards per frame";
    }
}

TEST(Zoom, PairsThatMakeNoZoomAreNamed) {
    // An empty result means that the pair can be used; otherwise it holds the message, of which
    // only the telling part is compared.
    EXPECT_FALSE(ZoomPairProblem(kWide, kDeep));
    const ComputeSetup smaller = Region("-2", "1.125", "1", "-1.125", "64", "32", "24");
    const auto sizes = ZoomPairProblem(kWide, smaller);
    ASSERT_TRUE(sizes);
    EXPECT_NE(sizes->find("64 x 48 and 32 x 24"), std::string::npos) << *sizes;
    // Both width and height are zero here, and the message is expected to name the width.
    const ComputeSetup point = Region("0.25", "0", "0.25", "0");
    const auto flat = ZoomPairProblem(kWide, point);
    ASSERT_TRUE(flat);
    EXPECT_NE(flat->find("last image has no width"), std::string::npos) << *flat;
    // Left and right are exchanged, so the width is -3. The ratio to the first width is then
    // negative and gives no real factor per frame.
    const ComputeSetup mirrored = Region("1", "1.125", "-2", "-1.125");
    const auto turned = ZoomPairProblem(kWide, mirrored);
    ASSERT_TRUE(turned);
    EXPECT_NE(turned->find("mirror"), std::string::npos) << *turned;
}

}  // namespace
