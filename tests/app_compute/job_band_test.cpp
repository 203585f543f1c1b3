// Rows of the shown computation mapped to the client area.
#include <gtest/gtest.h>

#include "app/job_band.h"

// Checks that BandRect turns a block of image rows into a client rectangle of full width: moved
// down by half the spare height when the image fits, otherwise up by the scroll offset, then
// clipped.
TEST(JobBand, CentredOrScrolledAndClipped) {
    using platform::Rect;
    struct Case {
        const char* what;
        ClientArea area;
        unsigned imageHeight, firstRow, rows;
        Rect expected;
    } cases[] = {
        {"centred: (50 - 16) / 2 rows down", {100, 50, 0}, 16, 8, 8, {0, 25, 100, 33}},
        {"scroll offset ignored when the image fits", {80, 40, 24}, 32, 0, 8, {0, 4, 80, 12}},
        {"scrolled: the next block at the top", {80, 20, 16}, 32, 16, 8, {0, 0, 80, 8}},
        {"taller: clipped at the bottom", {80, 20, 0}, 32, 16, 8, {0, 16, 80, 20}},
        {"the short last block", {80, 40, 0}, 19, 16, 3, {0, 26, 80, 29}},
    };
    for (const Case& c : cases) {
        const Rect r = BandRect(c.area, c.imageHeight, c.firstRow, c.rows);
        EXPECT_EQ(r, c.expected) << c.what;
    }
    EXPECT_TRUE(BandRect({80, 20, 0}, 32, 24, 8).IsEmpty()) << "below the client area";
    // Rows 8 to 16 less the offset 16 give -8 to 0, which ends at the top edge with no row
    // visible.
    EXPECT_TRUE(BandRect({80, 20, 16}, 32, 8, 8).IsEmpty()) << "scrolled past, above it";
}
