// Where the job gets the counts of its pixels. The engine holds one kernel per job and asks it
// for the count of the next pixel; a new kind of kernel is one class behind this interface and
// one line in ChooseKernel, never a branch through the job.
#pragma once

#include <chrono>
#include <cstdint>

struct ComputeJob;
class CComputeAhead;
class CRowMirror;

class PixelKernel {
  public:
    virtual ~PixelKernel() = default;

    // The job runs from its current pixel on (it may start ahead of it); the rows `mirror` says
    // are copied need no counts.
    virtual void Begin(const ComputeJob& /*job*/, const CRowMirror* /*mirror*/) {}
    // Nothing more is asked for this job; no work for it runs once this returns.
    virtual void Stop() {}
    // The count of the job's next pixel: (job.row, job.column), whose point the job has formed as
    // (job.cx, job.cy).
    virtual std::uint16_t Count(const ComputeJob& job) = 0;
    // The count of any pixel of the job, for checking a stored context: (row, column) at the
    // point (x, y) the job forms for it. Computes it alone; what Begin started is not touched.
    virtual std::uint16_t Probe(const ComputeJob& job, unsigned row, unsigned column, long double x,
                                long double y) = 0;
    // How many pixels from the job's next one on (never past rowEnd) the kernel counts at once
    // with RunCounts; 0: one at a time through Count.
    virtual unsigned RunLength(const ComputeJob& /*job*/, unsigned /*rowEnd*/) const { return 0; }
    // The counts of the next `run` pixels, whose points are (columnX[job.column + k], job.cy).
    virtual void RunCounts(const ComputeJob& /*job*/, const long double* /*columnX*/,
                           unsigned /*run*/, std::uint16_t* /*counts*/) {}
    // The job has left `row`.
    virtual void RowDone(unsigned /*row*/) {}
    // Waits while another thread computes the pixel's count, at most until the deadline.
    virtual void WaitWhileComputing(unsigned /*row*/, unsigned /*column*/,
                                    std::chrono::steady_clock::time_point /*deadline*/) {}
};

// The exact 80-bit kernel on the job's own thread: PixelCount at the job's point.
class ExtendedKernel final : public PixelKernel {
  public:
    std::uint16_t Count(const ComputeJob& job) override;
    std::uint16_t Probe(const ComputeJob& job, unsigned row, unsigned column, long double x,
                        long double y) override;
    unsigned RunLength(const ComputeJob& job, unsigned rowEnd) const override;
    void RunCounts(const ComputeJob& job, const long double* columnX, unsigned run,
                   std::uint16_t* counts) override;
};

// Its portable twin: the same counts from the loop without x87 assembly, one pixel at a time.
class PortableKernel final : public PixelKernel {
  public:
    std::uint16_t Count(const ComputeJob& job) override;
    std::uint16_t Probe(const ComputeJob& job, unsigned row, unsigned column, long double x,
                        long double y) override;
};

// The exact 80-bit kernel with workers computing ahead of the job (the same counts).
class AheadKernel final : public PixelKernel {
  public:
    explicit AheadKernel(CComputeAhead& ahead) : m_ahead(ahead) {}
    void Begin(const ComputeJob& job, const CRowMirror* mirror) override;
    void Stop() override;
    std::uint16_t Count(const ComputeJob& job) override;
    std::uint16_t Probe(const ComputeJob& job, unsigned row, unsigned column, long double x,
                        long double y) override;
    unsigned RunLength(const ComputeJob& job, unsigned rowEnd) const override;
    void RunCounts(const ComputeJob& job, const long double* columnX, unsigned run,
                   std::uint16_t* counts) override;
    void RowDone(unsigned row) override;
    void WaitWhileComputing(unsigned row, unsigned column,
                            std::chrono::steady_clock::time_point deadline) override;

  private:
    CComputeAhead& m_ahead;
};
