/*
 * Finds the strip of the window that shows given image rows: in an area 600 high, row 10 of 480
 * starts at 60 + 10 = 70.
 */
#include "app/job_band.h"

#include <algorithm>

platform::Rect BandRect(const ClientArea& area, unsigned imageHeight, unsigned firstRow,
                        unsigned rows) {
    const int h = static_cast<int>(imageHeight);
    const int centreY = (area.height - h) / 2;
    const int ys = area.height < h ? area.scrollOffsetY : 0;
    const int y0 = std::max(0, centreY) + static_cast<int>(firstRow) - ys;
    return {0, std::max(0, y0), area.width, std::min(area.height, y0 + static_cast<int>(rows))};
}
