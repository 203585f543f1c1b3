/*
 * Computes an image in long double, one pixel after another, and returns the bytes of the file it
 * wrote. Image steps through the points, gets each count from EscapeCount or the interior tests,
 * gathers the header statistics and writes rows in blocks of 8.
 */
#include "reference/reference.h"

#include "compute/kernel.h"
#include "platform/bytes.h"
#include "platform/file.h"

namespace reference {

// Pass k tests z_k with m = n - k, so n - m is the index of the first point outside: c = 1 gives
// 0, 1, 2, 5 and returns 3. n must be at least 1, as --m would wrap from 0.
std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff) {
    const long double c_r = cr;
    const long double c_i = ci;
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double x = 0.0L;
    long double y = 0.0L;
    std::uint16_t m = n;
    for (;;) {
        const long double yx = y * x;
        const long double ny = (yx + yx) + c_i;
        const long double x2 = x * x;
        const long double y2 = y * y;
        const bool outside = squareCutoff ? ((x2 > four) | (y2 > four)) : ((y2 + x2) > four);
        const long double nx = x2 - (y2 - c_r);
        if (outside)
            return static_cast<std::uint16_t>(n - m);
        if (--m == 0)
            return n;
        x = nx;
        y = ny;
    }
}

// The job is taken by value because its point and header change as the loop runs.
std::vector<unsigned char> Image(ComputeJob job, const std::string& dosPath) try {
    platform::File file;
    if (!file.Open(dosPath, platform::File::modeReadWrite | platform::File::modeCreate))
        return {};
    ImageHeader& h = job.header;
    auto hb = h.ToBytes();
    // Holds the header's place; the final one, of the same layout, overwrites it once the
    // statistics are known.
    file.Write(hb.data(), hb.size());
    std::vector<std::uint16_t> block(std::size_t{8} * job.width);
    std::vector<std::uint8_t> bytes(block.size() * 2);
    auto writeRows = [&](unsigned rows) {
        for (std::size_t i = 0; i < std::size_t{rows} * job.width; ++i)
            platform::PutU16(&bytes[2 * i], block[i]);
        file.Write(bytes.data(), std::size_t{rows} * job.width * 2);
    };
    for (unsigned r = 0; r < job.height; ++r) {
        for (unsigned c = 0; c < job.width; ++c) {
            std::uint16_t n;
            if (InMainCardioid(job.cx, job.cy) || InPeriod2Bulb(job.cx, job.cy)) {
                n = h.limit;
            } else {
                n = EscapeCount(job.cx, job.cy, h.limit, job.squareCutoff);
            }
            // The first pixel sets the minimum whatever the header held; maximum and total build
            // on its starting values.
            if (n < h.minCount || (r == 0 && c == 0))
                h.minCount = n;
            if (n > h.maxCount)
                h.maxCount = n;
            h.totalCount += n;
            block[(r % 8) * job.width + c] = n;
            job.cx = job.cx + job.stepX;
        }
        // Restarting from minX keeps the rounding of the repeated additions within one row.
        job.cx = job.minX;
        job.cy = job.cy + job.stepY;
        if ((r + 1) % 8 == 0)
            writeRows(8);
    }
    // A height of 20 leaves 4 rows after two full blocks.
    if (job.height % 8)
        writeRows(job.height % 8);
    hb = h.ToBytes();
    file.Seek(0, platform::File::begin);
    file.Write(hb.data(), hb.size());
    std::vector<unsigned char> image(static_cast<std::size_t>(file.GetLength()));
    file.Seek(0, platform::File::begin);
    if (file.Read(image.data(), image.size()) != image.size())
        return {};
    file.Close();
    return image;
} catch (const platform::FileException&) {
    return {};
}

}  // namespace reference
