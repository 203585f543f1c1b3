// Counts computed ahead of the job on worker threads. See ahead.md for the design.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "compute/job.h"

class CComputeAhead {
  public:
    // Pixels a worker claims at a time, and the job takes at once: a fifth of a 1280-pixel row.
    // A cheap image's claims are then microseconds apart, so that the workers do not queue on
    // the shared words, and the job's thread handles a few chunks a row, not a pixel at a time.
    static constexpr unsigned kChunk = 256;
    // Pixels the job's thread computes at a time when no worker has them (two orbits at a time
    // want a few; more would only be computed twice when a worker turns up with them).
    static constexpr unsigned kOwnRun = 16;
    static_assert(kChunk % kOwnRun == 0);
    static constexpr unsigned kWindowRows = 128;  // rows computed ahead of the job at most
    static constexpr unsigned kChunksPerRow = CImageFile::kNarrowWidth / kChunk;
    // The look-ahead's memory for images up to 1280 wide: counts and chunk states of the window,
    // plus the row points. A wider image's window grows to its width (MemoryBound).
    static constexpr std::size_t kMemoryBound =
        kWindowRows * CImageFile::kNarrowWidth * sizeof(std::uint16_t) +
        kWindowRows * kChunksPerRow * sizeof(std::uint32_t) +
        (CImageFile::kNarrowWidth + 65536) * sizeof(long double);
    static constexpr std::size_t MemoryBound(unsigned width) {
        const std::size_t w = std::max(width, CImageFile::kNarrowWidth);
        return kWindowRows * w * sizeof(std::uint16_t) +
               kWindowRows * ((w + kChunk - 1) / kChunk) * sizeof(std::uint32_t) +
               (w + 65536) * sizeof(long double);
    }

    // threads compute threads: none but the job's own for 0 or 1; otherwise that many workers,
    // and the job's thread mostly takes their counts.
    explicit CComputeAhead(unsigned threads);
    ~CComputeAhead();
    CComputeAhead(const CComputeAhead&) = delete;
    CComputeAhead& operator=(const CComputeAhead&) = delete;

    unsigned Workers() const { return static_cast<unsigned>(m_threads.size()); }
    // Counts the job has taken from the workers since construction.
    std::uint64_t Taken() const { return m_taken; }

    // Starts computing ahead of the job's current pixel (the job thread only), leaving the rows
    // `mirror` copies (it must not change until Stop).
    void Begin(const ComputeJob& job, const CRowMirror* mirror = nullptr);
    // Drops every row and waits until no worker computes (the job thread only).
    void Stop();

    // The count of the job's next pixel (the job thread only): a worker's, or else computed on
    // the job's thread with the rest of its chunk, two orbits at a time, and kept for the
    // pixels that follow. Works without workers and without Begin.
    std::uint16_t Count(const ComputeJob& job);

    // The count of the job's next pixel when a worker has it. Otherwise false, and the job
    // computes it itself; a chunk nobody has started is then left to the job.
    bool Take(unsigned row, unsigned column, std::uint16_t& count);
    // The counts of the job's next n pixels (within one chunk) when a worker has them all.
    bool TakeRun(unsigned row, unsigned column, unsigned n, std::uint16_t* counts);
    // The counts of the job's next n pixels (within one chunk), at the points cx[0 .. n-1] and
    // the job's cy, computed here at once when no worker has or will have them: without
    // workers, or when their chunk is free (it is then the job's). False when a worker holds it.
    bool OwnRun(const ComputeJob& job, const long double* cx, unsigned n, std::uint16_t* counts);
    // How many of the job's next pixels, from (row, column) to at most `rest` of them within its
    // chunk, to take at once (claims nothing): all of them when a worker has finished them; none
    // while a worker is on them (the job then goes pixel by pixel, computing only those it cannot
    // wait for); otherwise the rest of a run of kOwnRun, which the job computes, so that no
    // expensive run outlasts its idle budget by more than kOwnRun pixels.
    unsigned RunLength(unsigned row, unsigned column, unsigned rest);
    // Whether a worker has finished the pixel's count (claims nothing).
    bool Ready(unsigned row, unsigned column);
    // Waits while a worker computes the pixel's count, at most until the deadline: awake for a
    // few microseconds (a cheap chunk's time), then sleeping.
    void WaitWhileComputing(unsigned row, unsigned column,
                            std::chrono::steady_clock::time_point deadline);
    // The job has left `row`: its slot takes the row kWindowRows further on.
    void RowDone(unsigned row);

    // Workers join a job once one of its rows has cost the job this much work (counts plus 16
    // a pixel, about 7 ns each): below it, waking them costs more than they save.
    static constexpr std::uint64_t kEngageWork = 16384;
    // Workers waiting for the window to move are woken once it has moved this many rows.
    static constexpr unsigned kWakeRows = 32;
    // Whether the workers have joined the running job.
    bool Engaged() const { return m_engaged.load(); }

  private:
    enum Status : std::uint32_t { kFree = 0, kWorker = 1, kWriting = 2, kDone = 3, kMain = 4 };
    static std::uint32_t Pack(unsigned row, Status s) { return (row << 3) | s; }
    std::atomic<std::uint32_t>& State(unsigned row, unsigned chunk) {
        return m_states[(row % kWindowRows) * m_chunks + chunk];
    }
    std::uint16_t* Counts(unsigned row) { return &m_counts[(row % kWindowRows) * m_width]; }
    void WorkerLoop();
    void ComputeChunk(unsigned row, unsigned chunk);
    // Whether the rows that came into the window up to `end` have any for the workers.
    bool WorthWaking(unsigned end) const;
    void Engage();

    // The job thread's own counts: pixels first .. first + n - 1 of the row at cy, from the
    // points cx. Kept by their exact points, so that no other pixel or job can reuse them.
    struct Own {
        long double cx[kOwnRun];
        long double cy = 0.0L;
        std::uint16_t counts[kOwnRun];
        unsigned first = 0, n = 0;
        std::uint16_t limit = 0, squareCutoff = 0;
    } m_own;
    std::uint64_t m_rowWork = 0;  // the job's work on its current row, before the workers join

    std::vector<std::uint16_t> m_counts;
    std::unique_ptr<std::atomic<std::uint32_t>[]> m_states;
    std::size_t m_stateCount = 0;   // entries in m_states: the window's chunks of the widest job
    std::vector<long double> m_cx;  // column points, by repeated addition from minX
    std::vector<long double> m_cy;  // row points, by repeated addition from the job's row
    unsigned m_width = 0, m_height = 0, m_chunks = 0;
    std::uint16_t m_limit = 0, m_squareCutoff = 0;
    const CRowMirror* m_mirror = nullptr;
    std::uint64_t m_taken = 0;  // the job thread's own

    // Each on a cache line of its own: every claim writes the cursor, every row the window's
    // end, and neither should take the other's readers' copies with it.
    alignas(64) std::atomic<std::uint64_t> m_cursor{0};  // next chunk, row-major over the image
    alignas(64) std::atomic<std::uint32_t> m_endRow{0};  // rows below this may be computed
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_engaged{false};
    alignas(64) std::atomic<int> m_busy{0};
    std::atomic<int> m_parked{0};  // workers waiting for the window to move
    bool m_quit = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // the workers joined a job, or quit
    std::condition_variable m_idle;  // the last busy worker left its job
    std::uint64_t m_generation = 0;
    std::vector<std::thread> m_threads;
};
