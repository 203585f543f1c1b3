/*
 * Checks the arithmetic that turns the texts and the region of a setup into the numbers a
 * computation runs on. The aspect tests build a job through Fitted, which runs FitToAspect once,
 * and then measure the bounds it left behind. The conversion test works in order on one job:
 * ConvertSetup fills it, SetStartValues derives the start point and steps from its bounds and
 * size, and a second ConvertSetup meets unusable texts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "compute/job_fixture.h"

namespace {

// The zoom flag has to be set before the call to FitToAspect, which does the zooming out as part
// of the fit.
ComputeJob Fitted(unsigned width, unsigned height, Region r, bool zoomOut = false) {
    ComputeJob job = MakeJob(width, height, 100, "FIT", r);
    job.zoomOut = zoomOut ? 1 : 0;
    FitToAspect(job);
    return job;
}

long double Width(const ComputeJob& j) {
    return j.maxX - j.minX;
}
long double Height(const ComputeJob& j) {
    return j.maxY - j.minY;
}

}  // namespace

TEST(FitToAspect, RegionsOfTheSetUp) {
    const Region quarter{-1.0L, -0.375L, 0.0L, 0.375L};  // 1 x 0.75: a 4:3 selection
    // The fit keeps the area of 0.75 and takes the image's aspect, 640:240 = 8:3. So width squared
    // is 0.75 * 8 / 3 = 2, the width sqrt(2) and the height 0.75 / sqrt(2).
    const long double r2 = std::sqrt(2.0L);
    struct Case {
        const char* what;
        unsigned width, height;
        bool zoomOut;
        long double wantW, wantH;
    } cases[] = {
        {"aspect already matches", 640, 480, false, 1.0L, 0.75L},
        {"half as high an image", 640, 240, false, r2, 0.75L / r2},
        {"zoom out doubles both", 640, 480, true, 2.0L, 1.5L},
        {"zoom out after fitting", 640, 240, true, 2 * r2, 1.5L / r2},
    };
    for (const auto& c : cases) {
        ComputeJob j = Fitted(c.width, c.height, quarter, c.zoomOut);
        EXPECT_NEAR(double(Width(j)), double(c.wantW), 1e-12) << c.what;
        EXPECT_NEAR(double(Height(j)), double(c.wantH), 1e-12) << c.what;
        EXPECT_NEAR(double((j.minX + j.maxX) / 2), -0.5, 1e-15) << c.what << ": same centre";
        EXPECT_NEAR(double((j.minY + j.maxY) / 2), 0.0, 1e-15) << c.what << ": same centre";
        // Fitting keeps the area; zooming out makes it four times as large.
        EXPECT_NEAR(double(Width(j) * Height(j)), c.zoomOut ? 3.0 : 0.75, 1e-12) << "area";
    }
}

// With no height the area is zero, so keeping it makes the width zero too, and all bounds meet at
// (-0.5, 0.5). The comparisons are exact: a NaN from dividing by the height would fail them.
TEST(FitToAspect, ZeroHeightCollapsesToTheCentre) {
    ComputeJob j = Fitted(64, 48, Region{-1.0L, 0.5L, 0.0L, 0.5L});
    EXPECT_EQ(j.minX, -0.5L);
    EXPECT_EQ(j.maxX, -0.5L);
    EXPECT_EQ(j.minY, 0.5L);
    EXPECT_EQ(j.maxY, 0.5L);
}

// A fitted region already has the image's aspect, so a second fit may move the bounds by rounding
// at most.
TEST(FitToAspect, RedoOfAFittedRegionKeepsIt) {
    ComputeJob once = Fitted(640, 240, Region{-1.0L, -0.375L, 0.0L, 0.375L});
    ComputeJob twice = once;
    FitToAspect(twice);
    EXPECT_NEAR(double(twice.minX), double(once.minX), 1e-15);
    EXPECT_NEAR(double(twice.maxY), double(once.maxY), 1e-15);
}

TEST(FitToAspect, WritesTheBoundsIntoTheHeaderTexts) {
    ComputeJob j = Fitted(640, 480, Region{-2.0L, -1.5L, 2.0L, 1.5L});
    EXPECT_STREQ(j.header.minXText, "-2.000000000000000000000");
    EXPECT_STREQ(j.header.maxYText, "1.500000000000000000000");
    // A value too long for the field is cut, never written past it.
    ComputeJob big = Fitted(10, 10, Region{-1e15L, -1e15L, 1e15L, 1e15L});
    EXPECT_EQ(std::string(big.header.maxXText).size(), 31u);
    // The leading digit survives, so the cut takes decimals off the end.
    EXPECT_EQ(big.header.maxYText[0], '1');
}

TEST(SetUpArithmetic, StartValuesAndConversion) {
    ComputeSetup s;
    s.newImageName = "TOWER";
    s.iterationDepth = "1000";
    s.horizontalSize = "640";
    s.verticalSize = "480";
    s.minXCoord = "-2.0";
    s.maxXCoord = "1.2";
    s.minYCoord = "-1.2";
    s.maxYCoord = "1.2";
    s.computeInBackground = 1;
    s.squareCutoffBox = 1;
    ComputeJob j;
    ConvertSetup(s, j);
    EXPECT_EQ(j.width, 640);
    EXPECT_EQ(j.height, 480);
    EXPECT_EQ(j.minX, -2.0L);
    EXPECT_EQ(j.header.limit, 1000);
    // The header holds the last pixel's index, one less than the size: 640 columns run from 0 to
    // 639.
    EXPECT_EQ(j.header.right, 639);
    EXPECT_EQ(j.header.top, 479);
    EXPECT_EQ(j.header.Name(), "TOWER");
    EXPECT_STREQ(j.header.maxXText, "1.2");
    EXPECT_EQ(j.squareCutoff, 1);

    SetStartValues(j);
    EXPECT_EQ(j.cx, j.minX);
    EXPECT_EQ(j.cy, j.maxY);
    // The steps divide by the pixel count, not by the count less one: 3.2 / 640 = 0.005, so the
    // last column lies at 1.195, one step short of maxX. The vertical step is negative because cy
    // starts at maxY and the rows go down.
    EXPECT_EQ(j.stepX, (1.2L - -2.0L) / 640);
    EXPECT_EQ(j.stepY, -(1.2L - -1.2L) / 480);

    // Texts that are no numbers leave the previous values.
    ComputeSetup bad = s;
    bad.horizontalSize = "wide";
    bad.minXCoord = "";
    ConvertSetup(bad, j);
    EXPECT_EQ(j.width, 640);
    EXPECT_EQ(j.minX, -2.0L);
}
