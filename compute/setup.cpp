/*
 * Turns a set-up's texts into a job with numeric bounds, a header and pixel steps. The order
 * matters: ConvertSetup parses, FitToAspect reshapes the bounds, SetStartValues derives the first
 * point and steps from them, and PixelsApart judges those steps.
 */
#include "compute/setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/format.h"

namespace {

// Scans into a local, so a failed scan leaves out untouched. Text after the number is ignored:
// "640 px" gives 640.
void ScanUnsigned16(const std::string& text, std::uint16_t& out) {
    unsigned v;
    if (std::sscanf(text.c_str(), "%u", &v) == 1)
        out = static_cast<std::uint16_t>(v);
}

void ScanReal(const std::string& text, long double& out) {
    long double v;
    if (std::sscanf(text.c_str(), "%Lf", &v) == 1)
        out = v;
}

}  // namespace

// The 21 decimals are fixed, so a value smaller than 5e-22 in size is written as zero.
void FormatCoordinate(char* field, long double value) {
    std::snprintf(field, ImageHeader::kTextSize, "%21.21Lf", value);
}

void ConvertSetup(const ComputeSetup& setup, ComputeJob& job) {
    ScanUnsigned16(setup.horizontalSize, job.width);
    ScanUnsigned16(setup.verticalSize, job.height);
    ScanReal(setup.minXCoord, job.minX);
    ScanReal(setup.maxXCoord, job.maxX);
    ScanReal(setup.minYCoord, job.minY);
    ScanReal(setup.maxYCoord, job.maxY);
    job.background = static_cast<std::uint16_t>(setup.computeInBackground);
    job.reserved = 0;
    job.squareCutoff = static_cast<std::uint16_t>(setup.squareCutoffBox);
    job.zoomOut = static_cast<std::uint16_t>(setup.zoomOutBox);

    ImageHeader& h = job.header;
    ImageHeader::SetField(h.minXText, ImageHeader::kTextSize, setup.minXCoord);
    ImageHeader::SetField(h.minYText, ImageHeader::kTextSize, setup.minYCoord);
    ImageHeader::SetField(h.maxXText, ImageHeader::kTextSize, setup.maxXCoord);
    ImageHeader::SetField(h.maxYText, ImageHeader::kTextSize, setup.maxYCoord);
    h.left = 0;
    // Vertical positions count upwards: an image of 640 by 480 has top 479 and bottom 0, left 0
    // and right 639.
    h.top = static_cast<std::int16_t>(job.height - 1);
    h.right = static_cast<std::int16_t>(job.width - 1);
    h.bottom = 0;
    ScanUnsigned16(setup.iterationDepth, h.limit);
    h.formatCode = 0;
    h.minCount = 0;
    h.maxCount = 0;
    h.totalCount = 0;
    h.SetName(setup.newImageName);
}

void FitToAspect(ComputeJob& job) {
    // The groupings and the one step in double precision are what every stored image was fitted
    // with; Redo must reproduce them.
    const long double width = job.width;
    const long double height = job.height;
    const long double W = std::fabs(job.maxX - job.minX);
    const long double H = std::fabs(job.maxY - job.minY);
    // D, the change in height that keeps the area at the image's aspect, solves D * D + 2 * H * D
    // + C = 0. A region 4 by 1 on a square image has C = 1 - 4 = -3, radicand 16, D = 1, E = 0.5
    // and F = (2 - 4) / 2 = -1, so it becomes 2 by 2. A negative E or F draws the sides in.
    const long double C = H * H - (W * H) * ((height * 1.0) / width);
    const double radicand = static_cast<double>((2 * H) * (2 * H) - (4 * 1.0L) * C);
    const long double D = ((-2 * H + std::sqrt(radicand)) / 2) * 1.0;
    const long double E = D / 2;
    const long double F = ((width * 1.0 / height) * (H + D) - W) / 2;
    job.minX = job.minX - F;
    job.maxX = job.maxX + F;
    job.minY = job.minY - E;
    job.maxY = job.maxY + E;
    if (job.zoomOut) {
        // Both halves are taken before any bound moves. Each side then moves out by one half, so 2
        // by 2 becomes 4 by 4 about the same centre.
        const long double hw = (job.maxX - job.minX) / 2;
        const long double hh = (job.maxY - job.minY) / 2;
        job.minX = job.minX - hw;
        job.maxX = job.maxX + hw;
        job.minY = job.minY - hh;
        job.maxY = job.maxY + hh;
    }
    FormatCoordinate(job.header.minXText, job.minX);
    FormatCoordinate(job.header.minYText, job.minY);
    FormatCoordinate(job.header.maxXText, job.maxX);
    FormatCoordinate(job.header.maxYText, job.maxY);
}

// Start values are not set here; SetStartValues must run before the job's point or steps are used.
ComputeJob FittedJob(const ComputeSetup& setup) {
    ComputeJob job;
    ConvertSetup(setup, job);
    FitToAspect(job);
    return job;
}

void SetStartValues(ComputeJob& job) {
    job.row = 0;
    job.column = 0;
    job.cx = job.minX;
    job.cy = job.maxY;
    // Dividing by the width, not width - 1, puts the last column one step short of maxX: from -2
    // to 1 over 300 pixels the step is 0.01 and the last column lies at 0.99.
    job.stepX = (job.maxX - job.minX) / job.width;
    job.stepY = -(job.maxY - job.minY) / job.height;
}

namespace {

bool StepResolvable(long double from, long double to, long double step) {
    // Spacing grows with magnitude, so the end farther from zero is the strictest place to test:
    // at 2 it is 2^-62 in 80 bits. A step of zero fails, since the spacing is above zero.
    const long double m = std::max(std::fabs(from), std::fabs(to));
    return std::fabs(step) >= std::nextafter(m, HUGE_VALL) - m;
}

}  // namespace

bool PixelsApart(const ComputeJob& job) {
    return StepResolvable(job.minX, job.maxX, job.stepX) &&
           StepResolvable(job.minY, job.maxY, job.stepY);
}

// Coordinates and flags of the set-up stay as they were.
void PrefillFromJob(ComputeSetup& setup, const ComputeJob& job) {
    setup.newImageName = job.header.Name();
    setup.initialColoring = job.header.Name();
    setup.iterationDepth = platform::Format("%u", job.header.limit);
    setup.horizontalSize = platform::Format("%u", job.width);
    setup.verticalSize = platform::Format("%u", job.height);
}
