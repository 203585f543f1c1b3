#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <mpfr.h>

#include "compute/deep.h"
#include "reference/deep_reference.h"

namespace {

// centre + sign * half as a decimal text with all its digits (4,000 bits hold every case here).
std::string Shifted(const std::string& centre, const std::string& half, int sign) {
    mpfr_t a, b;
    mpfr_inits2(4000, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(a, centre.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(b, half.c_str(), 10, MPFR_RNDN);
    if (sign < 0)
        mpfr_sub(a, a, b, MPFR_RNDN);
    else
        mpfr_add(a, a, b, MPFR_RNDN);
    char* text = nullptr;
    mpfr_asprintf(&text, "%.1000Rf", a);
    std::string out(text);
    mpfr_free_str(text);
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
    while (out.back() == '0')
        out.pop_back();
    return out;
}

// The region of half-width `half` and 3/4 of it as half-height about (x, y).
DeepRegion Around(const std::string& x, const std::string& y, const std::string& half) {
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
    return {Shifted(x, half, -1), Shifted(y, hh, -1), Shifted(x, half, +1), Shifted(y, hh, +1)};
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
TEST(DeepImage, CountsEqualTheDirectLoop) {
    struct Case {
        const char* what;
        DeepRegion region;
        std::uint16_t limit;
        bool square;
    } cases[] = {
        {"1e-20 beside i", Around("1.3e-21", "1.0000000000000000000007", "5e-21"), 400, false},
        {"1e-20 beside i, square bailout", Around("1.3e-21", "1.0000000000000000000007", "5e-21"),
         400, true},
        {"1e-50 beside i", Around("-2.1e-51", "1", "5e-51"), 600, false},
        {"1e-300 beside i", Around("1.7e-301", "1", "5e-301"), 1000, false},
        {"1e-300 beside i, square bailout", Around("1.7e-301", "1", "5e-301"), 1000, true},
        {"inside the period-3 minibrot",
         Around("-1.75487766624669276004950889635852869189460661777279314398928", "0", "5e-21"),
         300, false},
    };
    for (const Case& c : cases) {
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
    }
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
