/*
 * Replays the orbit of each pixel of a finished image to turn its 16-bit count into a float, and
 * writes the floats to a file. A run goes Begin, then Step until Done, then Finish;
 * WriteSmoothFile does this in one call. Step reads a band of counts, computes it on several
 * threads and appends it to a temporary file, which replaces the target in Finish. A non-null
 * m_image marks a run in progress, and tells Abandon whether there is anything to undo.
 */
#include "compute/smooth.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>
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
        // The square test looks at each part alone: 1.5 + 1.5i has squares of 2.25 each, inside
        // the square, but their sum of 4.5 is outside the circle.
        const bool outside = squareCutoff ? ((x2 > four) | (y2 > four)) : ((y2 + x2) > four);
        // The orbit must leave exactly at k == count. Leaving earlier, or still being inside at
        // count, returns the plain count, so the loop ends by k == count at the latest.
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
    // One more step roughly squares |z|, which adds 1 to the double logarithm and cancels the 1
    // that m gains: m = 7 at 2^20 gives 8 - 4.32 = 3.68, and m = 8 at 2^40 gives 9 - 5.32 = 3.68.
    return static_cast<float>(m + 1 - std::log2(log2Modulus));
}

int SmoothFileWriter::Begin(const ComputeJob& job, CImageFile& image,
                            const std::string& smoothPath) {
    Abandon();
    if (image.Width() != job.width || image.Height() != job.height)
        return EINVAL;
    m_job = job;
    m_image = &image;
    m_path = smoothPath;
    m_temp = smoothPath + "$";
    m_row = 0;
    m_cy = job.maxY;
    int error = 0;
    if (!m_out.Open(m_temp, platform::File::modeCreate | platform::File::modeWrite, &error)) {
        // Nothing was made: the writer stays idle, and no file of another is removed.
        m_image = nullptr;
        return error ? error : EIO;
    }
    try {
        image.Seek(ImageHeader::kSize, platform::File::begin);
    } catch (const platform::FileException& e) {
        Abandon();
        return e.OsError() ? e.OsError() : EIO;
    }
    return 0;
}

int SmoothFileWriter::Step(unsigned rows, unsigned threads) {
    if (!m_image)
        return EINVAL;
    const unsigned w = m_job.width;
    rows = std::min(rows, m_job.height - m_row);
    if (rows == 0)
        return 0;
    std::vector<std::uint8_t> raw(2 * std::size_t{w} * rows);
    std::vector<std::uint8_t> values(4 * std::size_t{w} * rows);
    // Each row's cy by the same repeated additions one row after another would give.
    std::vector<long double> cys(rows);
    for (unsigned r = 0; r < rows; ++r) {
        cys[r] = m_cy;
        m_cy = m_cy + m_job.stepY;
    }
    try {
        if (m_image->Read(raw.data(), raw.size()) != raw.size()) {
            Abandon();
            return EIO;
        }
        // Worker `first` takes every step-th row, so with 4 threads worker 1 has rows 1, 5, 9 and
        // so on. No two workers write the same part of values, so no lock is needed.
        const auto work = [&](unsigned first, unsigned step) {
            for (unsigned r = first; r < rows; r += step) {
                long double cx = m_job.minX;
                for (unsigned c = 0; c < w; ++c) {
                    const std::size_t i = std::size_t{r} * w + c;
                    const float v = SmoothValue(cx, cys[r], platform::GetU16(&raw[2 * i]),
                                                m_job.header.limit, m_job.squareCutoff);
                    std::uint32_t bits;
                    std::memcpy(&bits, &v, 4);
                    platform::PutU32(&values[4 * i], bits);
                    cx = cx + m_job.stepX;
                }
            }
        };
        // rows is at least 1 here, so the clamp's bounds are in order; 0 threads becomes 1, the
        // calling thread itself.
        threads = std::clamp(threads, 1u, rows);
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(work, t, threads);
        work(0, threads);
        for (std::thread& t : pool)
            t.join();
        m_out.Write(values.data(), values.size());
        m_row += rows;
    } catch (const platform::FileException& e) {
        Abandon();
        return e.OsError() ? e.OsError() : EIO;
    }
    return 0;
}

int SmoothFileWriter::Finish() {
    try {
        m_out.Close();
        // m_image is still set here, so if closing or replacing fails, Abandon can remove the
        // temporary file.
        platform::File::Replace(m_temp, m_path);
    } catch (const platform::FileException& e) {
        Abandon();
        return e.OsError() ? e.OsError() : EIO;
    }
    m_image = nullptr;
    return 0;
}

void SmoothFileWriter::Abandon() {
    if (!m_image)
        return;
    m_image = nullptr;
    m_out.Abort();
    try {
        // A failed removal is swallowed, since this also runs from the destructor, where an
        // exception would end the program.
        platform::File::Remove(m_temp);
    } catch (const platform::FileException&) {
    }
}

int WriteSmoothFile(const ComputeJob& job, CImageFile& image, const std::string& smoothPath) {
    SmoothFileWriter writer;
    if (const int error = writer.Begin(job, image, smoothPath); error != 0)
        return error;
    while (!writer.Done()) {
        if (const int error = writer.Step(64, std::max(1u, std::thread::hardware_concurrency()));
            error != 0)
            return error;
    }
    return writer.Finish();
}
