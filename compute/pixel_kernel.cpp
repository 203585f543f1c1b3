/*
 * Supplies a job's pixel counts in 80-bit arithmetic in three ways behind one interface: directly,
 * through a portable loop, or with workers running ahead. The direct and look-ahead kernels also
 * count runs: RunLength gives a length for the job's position, and RunCounts takes it at that same
 * position. The look-ahead kernel stores no counts itself but forwards to an engine it refers to
 * and does not own, between Begin and Stop.
 */
#include "compute/pixel_kernel.h"

#include <algorithm>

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

// rowEnd must not lie before the job's column, as the difference is unsigned. At column 630 of a
// row ending at 640 the run is 10, or kRowPixelsMax if that is less.
unsigned ExtendedKernel::RunLength(const ComputeJob& j, unsigned rowEnd) const {
    return std::min<unsigned>(j.column + kRowPixelsMax, rowEnd) - j.column;
}

void ExtendedKernel::RunCounts(const ComputeJob& j, const long double* columnX, unsigned run,
                               std::uint16_t* counts) {
    RowCounts(&columnX[j.column], j.cy, run, j.header.limit, j.squareCutoff, counts);
}

namespace {

std::uint16_t PortableCount(long double x, long double y, std::uint16_t limit,
                            std::uint16_t squareCutoff) {
    // Points of these two regions belong to the set and never escape, so they get the limit
    // without running the loop to its end.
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

void AheadKernel::Begin(const ComputeJob& job, const CRowMirror* mirror) {
    m_ahead.Begin(job, mirror);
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

// The division rounds up to the end of the column's chunk, so a run never crosses into the next.
// Were kChunk 32, column 70 would give (2 + 1) * 32 = 96, a run of at most 26.
unsigned AheadKernel::RunLength(const ComputeJob& j, unsigned rowEnd) const {
    // The rest of the chunk when a worker has handed it over; a short run the job computes.
    const unsigned chunkEnd = (j.column / CComputeAhead::kChunk + 1u) * CComputeAhead::kChunk;
    return m_ahead.RunLength(j.row, j.column, std::min(chunkEnd, rowEnd) - j.column);
}

void AheadKernel::RunCounts(const ComputeJob& j, const long double* columnX, unsigned run,
                            std::uint16_t* counts) {
    // OwnRun is tried only when TakeRun has nothing to hand over.
    if (m_ahead.TakeRun(j.row, j.column, run, counts) ||
        m_ahead.OwnRun(j, &columnX[j.column], run, counts))
        return;
    // A worker is on the chunk: pixel by pixel through the look-ahead, which takes the worker's
    // counts once they come and computes those the job cannot wait for.
    ComputeJob at = j;
    // The copy stands in for the const job: column and cx advance together, while cy stays because
    // the run lies in one row.
    for (unsigned k = 0; k < run; ++k) {
        counts[k] = m_ahead.Count(at);
        at.cx = columnX[++at.column];
    }
}

void AheadKernel::RowDone(unsigned row) {
    m_ahead.RowDone(row);
}

void AheadKernel::WaitWhileComputing(unsigned row, unsigned column,
                                     std::chrono::steady_clock::time_point deadline) {
    m_ahead.WaitWhileComputing(row, column, deadline);
}
