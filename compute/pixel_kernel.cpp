#include "compute/pixel_kernel.h"

#include "compute/ahead.h"
#include "compute/job.h"
#include "compute/kernel.h"

std::uint16_t ExtendedKernel::Count(const ComputeJob& j) {
    return PixelCount(j.cx, j.cy, j.header.limit, j.squareCutoff);
}

std::uint16_t ExtendedKernel::Probe(const ComputeJob& j, unsigned, unsigned, long double x,
                                    long double y) {
    return PixelCount(x, y, j.header.limit, j.squareCutoff);
}

namespace {

std::uint16_t PortableCount(long double x, long double y, std::uint16_t limit,
                            std::uint16_t squareCutoff) {
    if (InMainCardioid(x, y) || InPeriod2Bulb(x, y))
        return limit;
    std::uint16_t count = 0;
    EscapeCountsPortable(&x, &y, 1, limit, squareCutoff, &count);
    return count;
}

}  // namespace

std::uint16_t PortableKernel::Count(const ComputeJob& j) {
    return PortableCount(j.cx, j.cy, j.header.limit, j.squareCutoff);
}

std::uint16_t PortableKernel::Probe(const ComputeJob& j, unsigned, unsigned, long double x,
                                    long double y) {
    return PortableCount(x, y, j.header.limit, j.squareCutoff);
}

void AheadKernel::Begin(const ComputeJob& job) {
    m_ahead.Begin(job);
}

void AheadKernel::Stop() {
    m_ahead.Stop();
}

std::uint16_t AheadKernel::Count(const ComputeJob& job) {
    return m_ahead.Count(job);  // a worker's, or its chunk's computed here in pairs
}

std::uint16_t AheadKernel::Probe(const ComputeJob& j, unsigned, unsigned, long double x,
                                 long double y) {
    return PixelCount(x, y, j.header.limit, j.squareCutoff);
}

void AheadKernel::RowDone(unsigned row) {
    m_ahead.RowDone(row);
}

void AheadKernel::WaitWhileComputing(unsigned row, unsigned column,
                                     std::chrono::steady_clock::time_point deadline) {
    m_ahead.WaitWhileComputing(row, column, deadline);
}
