#include "compute/smooth.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "compute/kernel.h"
#include "platform/bytes.h"
#include "platform/file.h"

float SmoothValue(long double cx, long double cy, std::uint16_t count, std::uint16_t limit,
                  std::uint16_t squareCutoff) {
    if (count >= limit || count == 0)
        return count;
    // The kernel's own steps, so that z_count is the point the count escaped at.
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double x = 0.0L, y = 0.0L;
    for (unsigned k = 0;; ++k) {
        const long double yx = y * x;
        const long double ny = (yx + yx) + cy;
        const long double x2 = x * x;
        const long double y2 = y * y;
        const bool outside = squareCutoff ? ((x2 > four) | (y2 > four)) : ((y2 + x2) > four);
        if (outside != (k == count))
            return count;
        if (outside)
            break;
        x = x2 - (y2 - cx);
        y = ny;
    }
    // On past the bailout until |z| > 2^16, so that the log-log estimate is exact enough to join
    // the neighbouring counts' values.
    unsigned m = count;
    constexpr long double kFar = 65536.0L * 65536.0L;
    for (int extra = 0; extra < 8 && x * x + y * y <= kFar; ++extra) {
        const long double nx = x * x - y * y + cx;
        y = 2 * x * y + cy;
        x = nx;
        ++m;
    }
    const long double log2Modulus = 0.5L * std::log2(x * x + y * y);
    return static_cast<float>(m + 1 - std::log2(log2Modulus));
}

int WriteSmoothFile(const ComputeJob& job, CImageFile& image, const std::string& smoothPath) {
    const unsigned w = job.width, h = job.height;
    if (image.Width() != w || image.Height() != h)
        return EINVAL;
    const std::string temp = smoothPath + "$";
    platform::File out;
    int error = 0;
    if (!out.Open(temp, platform::File::modeCreate | platform::File::modeWrite, &error))
        return error ? error : EIO;
    std::vector<std::uint8_t> raw(2 * std::size_t{w});
    std::vector<std::uint8_t> values(4 * std::size_t{w});
    try {
        image.Seek(ImageHeader::kSize, platform::File::begin);
        long double cy = job.maxY;
        for (unsigned r = 0; r < h; ++r) {
            if (image.Read(raw.data(), raw.size()) != raw.size()) {
                out.Abort();
                platform::File::Remove(temp);
                return EIO;
            }
            long double cx = job.minX;
            for (unsigned c = 0; c < w; ++c) {
                const float v = SmoothValue(cx, cy, platform::GetU16(&raw[2 * c]), job.header.limit,
                                            job.squareCutoff);
                std::uint32_t bits;
                std::memcpy(&bits, &v, 4);
                platform::PutU32(&values[4 * c], bits);
                cx = cx + job.stepX;
            }
            out.Write(values.data(), values.size());
            cy = cy + job.stepY;
        }
        out.Close();
        platform::File::Replace(temp, smoothPath);
    } catch (const platform::FileException& e) {
        out.Abort();
        try {
            platform::File::Remove(temp);
        } catch (const platform::FileException&) {
        }
        return e.OsError() ? e.OsError() : EIO;
    }
    return 0;
}
