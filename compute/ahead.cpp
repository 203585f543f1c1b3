#include "compute/ahead.h"

#include <algorithm>

#include "compute/kernel.h"

CComputeAhead::CComputeAhead(unsigned threads)
    : m_counts(std::size_t{kWindowRows} * CImageFile::kMaxWidth),
      m_states(new std::atomic<std::uint32_t>[std::size_t{kWindowRows} * kChunksPerRow]) {
    for (std::size_t i = 0; i < std::size_t{kWindowRows} * kChunksPerRow; ++i)
        m_states[i] = 0;
    if (threads >= 2) {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { WorkerLoop(); });
    }
}

CComputeAhead::~CComputeAhead() {
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void CComputeAhead::Begin(const ComputeJob& job) {
    Stop();
    if (m_threads.empty() || job.width == 0 || job.width > CImageFile::kMaxWidth)
        return;
    m_width = job.width;
    m_height = job.height;
    m_chunks = (m_width + kChunk - 1) / kChunk;
    m_limit = job.header.limit;
    m_squareCutoff = job.squareCutoff;
    // The same repeated sums the job forms, so that every count is the job's own.
    m_cx.assign(m_width, 0.0L);
    long double cx = job.minX;
    for (unsigned c = 0; c < m_width; ++c) {
        m_cx[c] = cx;
        cx = cx + job.stepX;
    }
    m_cy.assign(m_height, 0.0L);
    long double cy = job.cy;
    for (unsigned r = job.row; r < m_height; ++r) {
        m_cy[r] = cy;
        cy = cy + job.stepY;
    }
    const unsigned end = std::min<unsigned>(m_height, job.row + kWindowRows);
    for (unsigned r = job.row; r < end; ++r) {
        for (unsigned k = 0; k < m_chunks; ++k)
            State(r, k).store(Pack(r, kFree));
    }
    m_cursor.store(std::uint64_t{job.row} * m_chunks + job.column / kChunk);
    m_endRow.store(end);
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_active.store(true);
    }
    m_wake.notify_all();
}

void CComputeAhead::Stop() {
    if (!m_active.exchange(false))
        return;
    m_endRow.store(0);
    m_endRow.notify_all();
    // A worker finishes at most the chunk it is in; nothing it writes after this is read.
    while (m_busy.load() != 0)
        std::this_thread::yield();
}

bool CComputeAhead::Take(unsigned row, unsigned column, std::uint16_t& count) {
    if (!m_active.load(std::memory_order_relaxed))
        return false;
    auto& state = State(row, column / kChunk);
    std::uint32_t s = state.load(std::memory_order_acquire);
    if (s == Pack(row, kDone)) {
        count = Counts(row)[column];
        ++m_taken;
        return true;
    }
    if (s == Pack(row, kFree))
        state.compare_exchange_strong(s, Pack(row, kMain));
    return false;
}

bool CComputeAhead::Ready(unsigned row, unsigned column) {
    return m_active.load() && State(row, column / kChunk).load() == Pack(row, kDone);
}

void CComputeAhead::WaitWhileComputing(unsigned row, unsigned column,
                                       std::chrono::steady_clock::time_point deadline) {
    if (!m_active.load(std::memory_order_relaxed))
        return;
    auto& state = State(row, column / kChunk);
    const std::uint32_t busy[] = {Pack(row, kWorker), Pack(row, kWriting)};
    for (;;) {
        const std::uint32_t s = state.load(std::memory_order_acquire);
        if ((s != busy[0] && s != busy[1]) || std::chrono::steady_clock::now() >= deadline)
            return;
        // Sleeping gives the worker the core; a chunk takes far longer than this.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

void CComputeAhead::RowDone(unsigned row) {
    if (!m_active.load(std::memory_order_relaxed))
        return;
    const unsigned next = row + kWindowRows;
    if (next < m_height) {
        for (unsigned k = 0; k < m_chunks; ++k) {
            auto& state = State(row, k);
            std::uint32_t s = state.load();
            // A worker copying its counts in holds the slot for a few nanoseconds.
            while ((s & 7u) == kWriting || !state.compare_exchange_weak(s, Pack(next, kFree))) {
                if ((s & 7u) == kWriting) {
                    std::this_thread::yield();
                    s = state.load();
                }
            }
        }
    }
    std::uint64_t ahead = std::uint64_t{row + 1} * m_chunks;
    std::uint64_t cur = m_cursor.load();
    while (cur < ahead && !m_cursor.compare_exchange_weak(cur, ahead)) {
    }
    m_endRow.store(std::min<unsigned>(m_height, next + 1));
    m_endRow.notify_all();
}

void CComputeAhead::ComputeChunk(unsigned row, unsigned chunk) {
    auto& state = State(row, chunk);
    std::uint32_t expected = Pack(row, kFree);
    if (!state.compare_exchange_strong(expected, Pack(row, kWorker)))
        return;
    const unsigned first = chunk * kChunk;
    const unsigned last = std::min(first + kChunk, m_width);
    std::uint16_t local[kChunk];
    const long double cy = m_cy[row];
    for (unsigned c = first; c < last; ++c) {
        const long double& cx = m_cx[c];
        local[c - first] = (InMainCardioid(cx, cy) || InPeriod2Bulb(cx, cy))
                               ? m_limit
                               : EscapeCount(cx, cy, m_limit, m_squareCutoff);
    }
    expected = Pack(row, kWorker);
    if (!state.compare_exchange_strong(expected, Pack(row, kWriting)))
        return;  // row dropped
    std::copy(local, local + (last - first), Counts(row) + first);
    state.store(Pack(row, kDone), std::memory_order_release);
}

void CComputeAhead::WorkerLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || (m_active.load() && m_generation != seen); });
            if (m_quit)
                return;
            seen = m_generation;
            m_busy.fetch_add(1);
        }
        // Work through this job's chunks until it stops or runs out of rows.
        while (m_active.load()) {
            const std::uint64_t i = m_cursor.fetch_add(1);
            const auto row = static_cast<unsigned>(i / m_chunks);
            const auto chunk = static_cast<unsigned>(i % m_chunks);
            if (row >= m_height)
                break;
            std::uint32_t end = m_endRow.load();
            while (row >= end && m_active.load()) {
                m_endRow.wait(end);
                end = m_endRow.load();
            }
            if (!m_active.load())
                break;
            ComputeChunk(row, chunk);
        }
        m_busy.fetch_sub(1);
    }
}
