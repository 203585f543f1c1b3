#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <mpfr.h>

#include "compute/deep.h"
#include "compute/job.h"
#include "compute/setup.h"
#include "reference/deep_reference.h"

namespace {

// centre + sign * half as a decimal text with `decimals` digits after the point, all of them
// exact (the default holds every case but the exponent's far end).
std::string Shifted(const std::string& centre, const std::string& half, int sign,
                    unsigned decimals = 1000) {
    mpfr_t a, b;
    mpfr_inits2(static_cast<mpfr_prec_t>(decimals * 4 + 1000), a, b,
                static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(a, centre.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(b, half.c_str(), 10, MPFR_RNDN);
    if (sign < 0)
        mpfr_sub(a, a, b, MPFR_RNDN);
    else
        mpfr_add(a, a, b, MPFR_RNDN);
    char* text = nullptr;
    mpfr_asprintf(&text, "%.*Rf", static_cast<int>(decimals), a);
    std::string out(text);
    mpfr_free_str(text);
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
    while (out.back() == '0')
        out.pop_back();
    return out;
}

// The region of half-width `half` and 3/4 of it as half-height about (x, y).
DeepRegion Around(const std::string& x, const std::string& y, const std::string& half,
                  unsigned decimals = 1000) {
    mpfr_t h;
    mpfr_init2(h, 4000);
    mpfr_set_str(h, half.c_str(), 10, MPFR_RNDN);
    mpfr_mul_ui(h, h, 3, MPFR_RNDN);
    mpfr_div_ui(h, h, 4, MPFR_RNDN);
    char* text = nullptr;
    mpfr_asprintf(&text, "%.1100Re", h);
    const std::string hh(text);
    mpfr_free_str(text);
    mpfr_clear(h);
    return {Shifted(x, half, -1, decimals), Shifted(y, hh, -1, decimals),
            Shifted(x, half, +1, decimals), Shifted(y, hh, +1, decimals)};
}

std::vector<std::uint16_t> DeepCountsOf(const DeepImage& image, const DeepRequest& r,
                                        unsigned threads) {
    std::vector<std::uint16_t> counts(std::size_t{r.width} * r.height);
    for (unsigned row = 0; row < r.height; ++row)
        image.Counts(row, 0, r.width, &counts[std::size_t{row} * r.width], threads);
    return counts;
}

reference::DeepGrid GridOf(const DeepRequest& r, unsigned bits) {
    return {r.region.minX, r.region.minY, r.region.maxX,  r.region.maxY, r.width,
            r.height,      r.limit,       r.squareCutoff, bits};
}

}  // namespace

// Each image is compared pixel for pixel with the direct loop of tests/reference at the deep
// mode's precision. c = i is a Misiurewicz point (0, i, -1+i, -i, -1+i, ...): the boundary's
// detail reaches every depth there. -1.7548776662... is the nucleus of the period-3 minibrot.
// (One table; each row a test of its own, so that the slow direct loops run side by side.)
struct DirectCase {
    const char* what;
    DeepRegion region;
    std::uint16_t limit;
    bool square;
};

const DirectCase kDirectCases[] = {
    {"1e-10 beside i (80-bit range)", Around("1.3e-11", "1.00000000007", "5e-11"), 300, false},
    {"1e-14 beside i (80-bit range)", Around("1.3e-15", "1.0000000000000007", "5e-15"), 300, false},
    {"1e-20 beside i", Around("1.3e-21", "1.0000000000000000000007", "5e-21"), 400, false},
    {"1e-20 beside i, square bailout", Around("1.3e-21", "1.0000000000000000000007", "5e-21"), 400,
     true},
    {"1e-50 beside i", Around("-2.1e-51", "1", "5e-51"), 600, false},
    // Beside the tip -2 the orbits stay at about 2, on the bailout, for many steps.
    {"1e-30 beside the tip -2", Around("-1.99999999999999999999999999999987", "7e-32", "5e-31"),
     300, false},
    {"1e-30 beside the tip -2, square bailout",
     Around("-1.99999999999999999999999999999987", "7e-32", "5e-31"), 300, true},
    {"1e-300 beside i", Around("1.7e-301", "1", "5e-301"), 1000, false},
    {"1e-300 beside i, square bailout", Around("1.7e-301", "1", "5e-301"), 1000, true},
    {"a period-35 minibrot 1e-23 beside i, and its surroundings",
     Around("0.000000000016766740228562144830323949281060083091644279768847996596722524849",
            "0.999999999997570999994429191484573409685154652730648312810940594162157685435",
            "2.5e-23"),
     2000, false},
    // The centre escapes early; the nucleus found in the frame becomes the reference.
    {"the period-35 minibrot off the centre",
     Around(Shifted("0.000000000016766740228562144830323949281060083091644279768847996596722524849",
                    "1.4e-23", +1),
            Shifted("0.999999999997570999994429191484573409685154652730648312810940594162157685435",
                    "0.6e-23", -1),
            "2.5e-23"),
     2000, false},
    // Wholly inside that minibrot, off its nucleus: the orbits follow the reference's cycle
    // without rebasing.
    {"inside the period-35 minibrot, off its nucleus",
     Around(Shifted("0.000000000016766740228562144830323949281060083091644279768847996596722524849",
                    "1e-24", +1),
            "0.999999999997570999994429191484573409685154652730648312810940594162157685435",
            "1e-25"),
     2000, false},
    {"inside the period-3 minibrot",
     Around("-1.75487766624669276004950889635852869189460661777279314398928", "0", "5e-21"), 300,
     false},
};

void PrintTo(const DirectCase& c, std::ostream* out) {
    *out << c.what;
}

// The row's description as a test name: letters and digits, the rest as underscores.
std::string CaseName(const ::testing::TestParamInfo<DirectCase>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class DeepCountsEqualTheDirectLoop : public ::testing::TestWithParam<DirectCase> {};

TEST_P(DeepCountsEqualTheDirectLoop, EveryPixel) {
    const DirectCase& c = GetParam();
    SCOPED_TRACE(c.what);
    DeepRequest request{c.region, 64, 48, c.limit, c.square};
    std::string problem;
    std::optional<DeepImage> image = DeepImage::Create(request, &problem);
    ASSERT_TRUE(image) << problem;
    const std::vector<std::uint16_t> counts = DeepCountsOf(*image, request, 3);
    const std::vector<std::uint16_t> direct =
        reference::DeepCounts(GridOf(request, DeepPrecisionBits(request)));
    ASSERT_EQ(counts.size(), direct.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        differ += counts[i] != direct[i];
    EXPECT_EQ(differ, 0u) << "first: " << [&] {
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] != direct[i])
                return std::to_string(i) + ": " + std::to_string(counts[i]) + " vs " +
                       std::to_string(direct[i]);
        }
        return std::string("none");
    }();
    EXPECT_EQ(image->Stats().pixels, counts.size());
    // The direct count --verify uses is the same loop's.
    for (unsigned col : {0u, 17u, 32u, 63u})
        EXPECT_EQ(image->DirectCount(col, 47), direct[47 * 64 + col]) << col;
}

INSTANTIATE_TEST_SUITE_P(Table, DeepCountsEqualTheDirectLoop, ::testing::ValuesIn(kDirectCases),
                         CaseName);

// c = -2 puts z at 2 for ever: |z|^2 = 4 is no escape, and no error bound separates it from the
// bailout. The pixel is recomputed directly, and listed. (A half-width of 2^-100, written out
// exactly, puts the middle pixel exactly on -2.)
TEST(DeepImage, RecomputesWhatTheBoundCannotDecide) {
    const std::string half =
        "0.00000000000000000000000000000078886090522101180541172856528278622967320643510902300477"
        "0278930664062500";
    const DeepRequest request{Around("-2", "0", half), 64, 48, 500, false};
    std::string problem;
    std::optional<DeepImage> image = DeepImage::Create(request, &problem);
    ASSERT_TRUE(image) << problem;
    const std::vector<std::uint16_t> counts = DeepCountsOf(*image, request, 2);
    EXPECT_EQ(counts[24 * 64 + 32], 500);
    const auto recomputed = image->Recomputed();
    EXPECT_NE(std::find(recomputed.begin(), recomputed.end(), std::make_pair(32u, 24u)),
              recomputed.end());
    EXPECT_EQ(image->Stats().recomputed, recomputed.size());
    EXPECT_TRUE(std::is_sorted(recomputed.begin(), recomputed.end(), [](auto a, auto b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    }));
    EXPECT_EQ(counts, reference::DeepCounts(GridOf(request, DeepPrecisionBits(request))));
}

// Pixels that follow a reference settled on its cycle never come near 0 and never rebase; the
// interior is still proven for them, by comparing z one or more periods apart, rather than
// iterated to the depth.
TEST(DeepImage, ProvesTheInteriorWherePixelsFollowTheReferencesCycle) {
    const DeepRequest request{
        Around(
            Shifted("0.000000000016766740228562144830323949281060083091644279768847996596722524849",
                    "1e-24", +1),
            "0.999999999997570999994429191484573409685154652730648312810940594162157685435",
            "1e-25"),
        16, 12, 2000, false};
    std::string problem;
    const std::optional<DeepImage> image = DeepImage::Create(request, &problem);
    ASSERT_TRUE(image) << problem;
    const std::vector<std::uint16_t> counts = DeepCountsOf(*image, request, 2);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), request.limit),
              static_cast<std::ptrdiff_t>(counts.size()));
    EXPECT_EQ(image->Stats().interior, counts.size());
    EXPECT_EQ(image->Stats().recomputed, 0u);
}

// A resumed job asks for rows from the middle or parts of rows, on any number of threads: the
// counts never depend on it.
TEST(DeepImage, CountsDoNotDependOnOrderThreadsOrRestart) {
    const DeepRequest request{
        Around("0.000000000016766740228562144830323949281060083091644279768847996596722524849",
               "0.999999999997570999994429191484573409685154652730648312810940594162157685435",
               "2.5e-23"),
        40, 30, 1500, false};
    std::string problem;
    const std::optional<DeepImage> first = DeepImage::Create(request, &problem);
    ASSERT_TRUE(first) << problem;
    const std::vector<std::uint16_t> inOrder = DeepCountsOf(*first, request, 1);
    const std::optional<DeepImage> again = DeepImage::Create(request, &problem);
    ASSERT_TRUE(again) << problem;
    std::vector<std::uint16_t> shuffled(inOrder.size());
    for (unsigned row = request.height; row-- > 0;) {
        std::uint16_t* at = &shuffled[std::size_t{row} * request.width];
        again->Counts(row, 13, request.width - 13, at + 13, 5);
        again->Counts(row, 0, 13, at, 3);
    }
    EXPECT_EQ(shuffled, inOrder);
    std::vector<std::uint16_t> band(std::size_t{request.width} * 7);
    again->CountsOfRows(11, 7, band.data(), 4);
    EXPECT_TRUE(std::equal(band.begin(), band.end(), inOrder.begin() + 11 * request.width));
    EXPECT_GT(again->Stats().interior, 0u);
    // Calls on different rows from several threads at once share the image's workers.
    std::vector<std::uint16_t> together(inOrder.size());
    std::vector<std::thread> callers;
    for (unsigned t = 0; t < 3; ++t) {
        callers.emplace_back([&, t] {
            for (unsigned row = t; row < request.height; row += 3)
                again->Counts(row, 0, request.width, &together[std::size_t{row} * request.width],
                              4);
        });
    }
    for (std::thread& c : callers)
        c.join();
    EXPECT_EQ(together, inOrder);
}

TEST(DeepImage, CreateRefusesWhatItCannotCompute) {
    const DeepRegion good{"-0.5", "-0.5", "0.5", "0.5"};
    struct Case {
        const char* what;
        DeepRegion region;
        unsigned width, height;
        std::uint16_t limit;
        const char* says;
    } cases[] = {
        {"no number", {"-0.5", "x", "0.5", "0.5"}, 8, 8, 10, "no number"},
        {"empty text", {"", "-0.5", "0.5", "0.5"}, 8, 8, 10, "no number"},
        {"trailing garbage", {"-0.5", "-0.5", "0.5z", "0.5"}, 8, 8, 10, "no number"},
        {"not finite", {"-0.5", "-0.5", "inf", "0.5"}, 8, 8, 10, "no number"},
        {"empty region", {"0.5", "-0.5", "0.5", "0.5"}, 8, 8, 10, "empty or inverted"},
        {"inverted region", {"0.5", "-0.5", "-0.5", "0.5"}, 8, 8, 10, "empty or inverted"},
        {"no pixels", good, 0, 8, 10, "image size"},
        {"too wide", good, 65536, 8, 10, "image size"},
        {"too high", good, 8, 32769, 10, "image size"},
        {"depth 0", good, 8, 8, 0, "depth"},
        {"spacing past the exponent's reach",
         {"-1e-4850", "-1e-4850", "1e-4850", "1e-4850"},
         8,
         8,
         10,
         "pixel spacing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_FALSE(DeepImage::Create({c.region, c.width, c.height, c.limit, false}, &problem));
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
    std::string problem;
    EXPECT_TRUE(DeepImage::Create({good, 65535, 32768, 1, false}, &problem)) << problem;
}

TEST(DeepNucleus, FindsKnownMinibrotsFromNearby) {
    struct Case {
        const char* what;
        DeepPoint near;
        const char* radius;
        unsigned period;
        const char *x, *y;  // the nucleus, to the digits given
        double size;        // its size estimate against the whole set's 1
    } cases[] = {
        {"the main cardioid", {"0.01", "-0.02"}, "0.05", 1, "0", "0", 1.0},
        {"the period-2 disc", {"-1.01", "0.01"}, "0.05", 2, "-1", "0", 0.5},
        {"the period-3 minibrot",
         {"-1.7549", "0.0001"},
         "0.001",
         3,
         "-1.75487766624669",
         "0",
         0.019},
        {"the upper rabbit",
         {"-0.1226", "0.7449"},
         "0.001",
         3,
         "-0.122561166876653",
         "0.744861766619744",
         0.189},
        {"the period-4 minibrot",
         {"-1.9408", "0.00001"},
         "0.0001",
         4,
         "-1.94079980652948",
         "0",
         0.00099},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindPeriod(c.near, c.radius, 100), c.period);
        const std::optional<DeepNucleus> n = FindNucleus(c.near, c.period, 256);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->period, c.period);
        EXPECT_NEAR(std::stold(n->nucleus.x), std::stold(c.x), 1e-14L);
        EXPECT_NEAR(std::stold(n->nucleus.y), std::stold(c.y), 1e-14L);
        EXPECT_NEAR(std::stod(n->size), c.size, c.size * 0.1);
    }
}

// A nucleus far past the 80-bit range: found from a point 1e-40 away with the period the
// detection gives, it is a root of z_p to the working precision, and its period is the least.
TEST(DeepNucleus, SettlesOnADeepNucleus) {
    const DeepPoint near{
        "-1."
        "754877666246692760049508896358528691894606617772793143989283970646080655128081090738227092"
        "8422503036",
        "1e-40"};
    const unsigned period = FindPeriod(near, "1e-39", 1000);
    ASSERT_EQ(period, 3u);
    const std::optional<DeepNucleus> n = FindNucleus(near, period, 400);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->nucleus.x.substr(0, 90), std::string(near.x).substr(0, 90));
    EXPECT_LT(std::fabs(std::stold(n->nucleus.y)), 1e-100L);
}

TEST(DeepZoomRegion, FramesRunGeometricallyAboutOneFixedPoint) {
    const DeepRegion first{"-2.5", "-1.5", "1.5", "1.5"};
    const DeepRegion last = Around("1.7e-301", "1", "5e-301");
    const unsigned frames = 40;
    EXPECT_EQ(DeepZoomRegion(first, last, 0, frames).minX, first.minX);
    EXPECT_EQ(DeepZoomRegion(first, last, frames - 1, frames).maxY, last.maxY);
    EXPECT_EQ(DeepZoomRegion(first, last, frames - 1, frames).minX, last.minX);
    // With a fixed point P, minX_k - minX_0 = (s^k - 1)(minX_0 - P) and W_k - W_0 = (s^k - 1) W_0:
    // their ratio is the same for every frame; and W_{k+1} / W_k is s for every k.
    mpfr_t a, w0, w, wPrev, q, q0, s, s0, t;
    mpfr_inits2(3000, a, w0, w, wPrev, q, q0, s, s0, t, static_cast<mpfr_ptr>(nullptr));
    auto width = [&](const DeepRegion& r, mpfr_t out) {
        mpfr_set_str(out, r.maxX.c_str(), 10, MPFR_RNDN);
        mpfr_set_str(t, r.minX.c_str(), 10, MPFR_RNDN);
        mpfr_sub(out, out, t, MPFR_RNDN);
    };
    width(first, w0);
    mpfr_set(wPrev, w0, MPFR_RNDN);
    mpfr_set_str(a, first.minX.c_str(), 10, MPFR_RNDN);
    for (unsigned k = 1; k < frames; ++k) {
        const DeepRegion r = DeepZoomRegion(first, last, k, frames);
        width(r, w);
        mpfr_div(s, w, wPrev, MPFR_RNDN);
        mpfr_set_str(q, r.minX.c_str(), 10, MPFR_RNDN);
        mpfr_sub(q, q, a, MPFR_RNDN);
        mpfr_sub(t, w, w0, MPFR_RNDN);
        mpfr_div(q, q, t, MPFR_RNDN);
        if (k == 1) {
            mpfr_set(s0, s, MPFR_RNDN);
            mpfr_set(q0, q, MPFR_RNDN);
        }
        mpfr_sub(t, s, s0, MPFR_RNDN);
        EXPECT_LT(std::fabs(mpfr_get_d(t, MPFR_RNDN)), 1e-25) << k;
        mpfr_sub(t, q, q0, MPFR_RNDN);
        EXPECT_LT(std::fabs(mpfr_get_d(t, MPFR_RNDN)), 1e-25) << k;
        mpfr_set(wPrev, w, MPFR_RNDN);
    }
    // 39 steps of s from 4 to 1e-300 wide.
    EXPECT_NEAR(mpfr_get_d(s0, MPFR_RNDN), std::pow(2.5e-301, 1.0 / 39), 1e-12);
    mpfr_clears(a, w0, w, wPrev, q, q0, s, s0, t, static_cast<mpfr_ptr>(nullptr));
}

// The deep fit widens a region as the 80-bit fit does (same centre, same area, the image's
// aspect), so that a region near the 80-bit edge comes out the same either way.
TEST(FitDeepRegion, AgreesWithThe80BitFitAndKeepsCentreAndArea) {
    struct Case {
        DeepRegion region;
        unsigned width, height;
        bool zoomOut;
    } cases[] = {
        {{"-2.25", "-1.5", "0.75", "1.5"}, 640, 480, false},
        {{"-0.75", "0.1", "-0.74", "0.12"}, 300, 200, false},
        {{"-0.75", "0.1", "-0.74", "0.12"}, 300, 200, true},
        {{"0.3", "-0.01", "0.30001", "0.01"}, 64, 48, false},
    };
    for (const Case& c : cases) {
        ComputeJob job;
        job.width = static_cast<std::uint16_t>(c.width);
        job.height = static_cast<std::uint16_t>(c.height);
        job.minX = std::stold(c.region.minX);
        job.minY = std::stold(c.region.minY);
        job.maxX = std::stold(c.region.maxX);
        job.maxY = std::stold(c.region.maxY);
        job.zoomOut = c.zoomOut;
        FitToAspect(job);
        const DeepRegion fitted = FitDeepRegion(c.region, c.width, c.height, c.zoomOut);
        const long double scale = job.maxX - job.minX;
        EXPECT_NEAR(std::stold(fitted.minX), job.minX, scale * 1e-15L);
        EXPECT_NEAR(std::stold(fitted.minY), job.minY, scale * 1e-15L);
        EXPECT_NEAR(std::stold(fitted.maxX), job.maxX, scale * 1e-15L);
        EXPECT_NEAR(std::stold(fitted.maxY), job.maxY, scale * 1e-15L);
    }
    // Deep: the centre stays to the last digits, the aspect becomes the image's.
    const DeepRegion deep = Around("1.7e-301", "1", "5e-301");
    const DeepRegion fitted = FitDeepRegion(deep, 100, 100, false);
    mpfr_t a, b, t;
    mpfr_inits2(3000, a, b, t, static_cast<mpfr_ptr>(nullptr));
    for (const auto& [lo, hi, centre] :
         {std::tuple{&fitted.minX, &fitted.maxX, "1.7e-301"}, {&fitted.minY, &fitted.maxY, "1"}}) {
        mpfr_set_str(a, lo->c_str(), 10, MPFR_RNDN);
        mpfr_set_str(b, hi->c_str(), 10, MPFR_RNDN);
        mpfr_add(t, a, b, MPFR_RNDN);
        mpfr_div_ui(t, t, 2, MPFR_RNDN);
        mpfr_set_str(a, centre, 10, MPFR_RNDN);
        mpfr_sub(t, t, a, MPFR_RNDN);
        EXPECT_LT(std::fabs(mpfr_get_ld(t, MPFR_RNDN)), 1e-320L);
    }
    // Square pixels of the same area: both sides sqrt(1e-300 * 0.75e-300).
    mpfr_set_str(a, fitted.maxX.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(b, fitted.minX.c_str(), 10, MPFR_RNDN);
    mpfr_sub(t, a, b, MPFR_RNDN);
    EXPECT_NEAR(static_cast<double>(mpfr_get_ld(t, MPFR_RNDN) / 8.660254037844386e-301L), 1.0,
                1e-15);
    mpfr_set_str(a, fitted.maxY.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(b, fitted.minY.c_str(), 10, MPFR_RNDN);
    mpfr_sub(a, a, b, MPFR_RNDN);
    mpfr_sub(t, t, a, MPFR_RNDN);
    EXPECT_LT(std::fabs(mpfr_get_ld(t, MPFR_RNDN)), 1e-320L);
    mpfr_clears(a, b, t, static_cast<mpfr_ptr>(nullptr));
}

TEST(DeepNucleus, ReportsNoneWhereThereIsNone) {
    struct Case {
        const char* what;
        DeepPoint centre;
        const char* radius;
    } periods[] = {
        {"no number", {"x", "0"}, "0.1"},
        {"no radius", {"-1", "0"}, "0"},
        {"a negative radius", {"-1", "0"}, "-0.1"},
        {"the disc escapes whole", {"3", "3"}, "0.1"},
    };
    for (const Case& c : periods)
        EXPECT_EQ(FindPeriod(c.centre, c.radius, 100), 0u) << c.what;
    // 1e-12 about a point of a Misiurewicz neighbourhood holds no nucleus of period up to 10.
    EXPECT_EQ(FindPeriod({"0.0000000000013", "1"}, "1e-12", 10), 0u);
    EXPECT_FALSE(FindNucleus({"-1.75", "0"}, 0, 256));
    EXPECT_FALSE(FindNucleus({"y", "0"}, 3, 256));
    // Newton for period 4 from beside the period-2 nucleus settles on it, and says period 2.
    const std::optional<DeepNucleus> n = FindNucleus({"-1.0001", "0.0001"}, 4, 256);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->period, 2u);
    EXPECT_NEAR(std::stold(n->nucleus.x), -1.0L, 1e-30L);
}

// Near the far end of long double's exponent: a frame 1e-4700 wide (perturbations about
// 1e-4700, their squares far below the smallest long double) still gives the direct counts.
TEST(DeepImage, CountsNearTheExponentsEnd) {
    const DeepRequest request{Around("1.7e-4701", "1", "5e-4701", 4800), 4, 3, 20000, false};
    std::string problem;
    const std::optional<DeepImage> image = DeepImage::Create(request, &problem);
    ASSERT_TRUE(image) << problem;
    std::uint16_t row[4];
    image->Counts(1, 0, 4, row, 2);
    const reference::DeepGrid grid = GridOf(request, DeepPrecisionBits(request));
    for (unsigned col : {0u, 3u})
        EXPECT_EQ(row[col], reference::DeepCount(grid, col, 1)) << col;
    EXPECT_EQ(image->Stats().recomputed, 0u);
}
