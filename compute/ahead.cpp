#include "compute/ahead.h"

#include <algorithm>

#include "compute/kernel.h"

CComputeAhead::CComputeAhead(unsigned threads)
    : m_counts(std::size_t{kWindowRows} * CImageFile::kNarrowWidth),
      m_states(new std::atomic<std::uint32_t>[std::size_t{kWindowRows} * kChunksPerRow]),
      m_stateCount(std::size_t{kWindowRows} * kChunksPerRow) {
    for (std::size_t i = 0; i < m_stateCount; ++i)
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

void CComputeAhead::Begin(const ComputeJob& job, const CRowMirror* mirror) {
    Stop();
    m_mirror = mirror;
    if (m_threads.empty() || job.width == 0 || job.width > CImageFile::kMaxWidth)
        return;
    m_width = job.width;
    m_height = job.height;
    m_chunks = (m_width + kChunk - 1) / kChunk;
    // A wider image than any before: the window grows to its rows (no worker runs now).
    if (m_counts.size() < std::size_t{kWindowRows} * m_width)
        m_counts.resize(std::size_t{kWindowRows} * m_width);
    if (m_stateCount < std::size_t{kWindowRows} * m_chunks) {
        m_stateCount = std::size_t{kWindowRows} * m_chunks;
        m_states.reset(new std::atomic<std::uint32_t>[m_stateCount]);
        for (std::size_t i = 0; i < m_stateCount; ++i)
            m_states[i] = 0;
    }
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
    m_rowWork = 0;
    // The workers stay parked until a row shows there is work worth sharing (RowDone).
    m_engaged.store(false);
    m_active.store(true);
}

void CComputeAhead::Engage() {
    {
        std::lock_guard lock(m_mutex);
        m_engaged.store(true);
        ++m_generation;
    }
    m_wake.notify_all();
}

void CComputeAhead::Stop() {
    if (!m_active.exchange(false))
        return;
    m_engaged.store(false);
    m_endRow.store(0);
    m_endRow.notify_all();
    std::unique_lock lock(m_mutex);
    // A worker finishes at most the chunk it is in; nothing it writes after this is read.
    m_idle.wait(lock, [&] { return m_busy.load() == 0; });
}

std::uint16_t CComputeAhead::Count(const ComputeJob& j) {
    std::uint16_t count;
    const bool engaged = m_engaged.load(std::memory_order_relaxed);
    if (engaged && Take(j.row, j.column, count))
        return count;
    const unsigned k = j.column - m_own.first;
    if (j.column < m_own.first || k >= m_own.n || !SameBits(m_own.cx[k], j.cx) ||
        !SameBits(m_own.cy, j.cy) || m_own.limit != j.header.limit ||
        m_own.squareCutoff != j.squareCutoff) {
        // The rest of the run, from the points the job will form; only this pixel when a
        // worker is on the chunk and merely late.
        const unsigned runEnd = (j.column / kOwnRun + 1) * kOwnRun;
        unsigned n = std::min<unsigned>(runEnd, j.width) - j.column;
        if (engaged && State(j.row, j.column / kChunk).load() != Pack(j.row, kMain))
            n = 1;
        m_own.first = j.column;
        m_own.n = n;
        m_own.cy = j.cy;
        m_own.limit = j.header.limit;
        m_own.squareCutoff = j.squareCutoff;
        m_own.cx[0] = j.cx;
        for (unsigned i = 1; i < n; ++i)
            m_own.cx[i] = m_own.cx[i - 1] + j.stepX;
        RowCounts(m_own.cx, m_own.cy, n, m_own.limit, m_own.squareCutoff, m_own.counts);
    }
    count = m_own.counts[j.column - m_own.first];
    m_rowWork += count + 16u;
    return count;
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

bool CComputeAhead::TakeRun(unsigned row, unsigned column, unsigned n, std::uint16_t* counts) {
    if (!m_engaged.load(std::memory_order_relaxed) || !m_active.load(std::memory_order_relaxed))
        return false;
    if (State(row, column / kChunk).load(std::memory_order_acquire) != Pack(row, kDone))
        return false;
    const std::uint16_t* from = Counts(row) + column;
    std::copy(from, from + n, counts);
    m_taken += n;
    return true;
}

bool CComputeAhead::OwnRun(const ComputeJob& j, const long double* cx, unsigned n,
                           std::uint16_t* counts) {
    if (m_engaged.load(std::memory_order_relaxed) && m_active.load(std::memory_order_relaxed)) {
        auto& state = State(j.row, j.column / kChunk);
        std::uint32_t s = Pack(j.row, kFree);
        if (!state.compare_exchange_strong(s, Pack(j.row, kMain)) && s != Pack(j.row, kMain))
            return false;
    }
    for (unsigned k = 0; k < n; k += kRowPixelsMax) {
        const unsigned m = std::min<unsigned>(n - k, kRowPixelsMax);
        RowCounts(cx + k, j.cy, m, j.header.limit, j.squareCutoff, counts + k);
    }
    for (unsigned k = 0; k < n; ++k)
        m_rowWork += counts[k] + 16u;
    return true;
}

unsigned CComputeAhead::RunLength(unsigned row, unsigned column, unsigned rest) {
    if (m_engaged.load(std::memory_order_relaxed) && m_active.load(std::memory_order_relaxed)) {
        const std::uint32_t s = State(row, column / kChunk).load(std::memory_order_acquire);
        if (s == Pack(row, kDone))
            return rest;
        if (s == Pack(row, kWorker) || s == Pack(row, kWriting))
            return 0;
    }
    return std::min(rest, kOwnRun - column % kOwnRun);
}

bool CComputeAhead::Ready(unsigned row, unsigned column) {
    return m_active.load() && State(row, column / kChunk).load() == Pack(row, kDone);
}

void CComputeAhead::WaitWhileComputing(unsigned row, unsigned column,
                                       std::chrono::steady_clock::time_point deadline) {
    // Workers hold chunks only once they have joined.
    if (!m_engaged.load(std::memory_order_relaxed))
        return;
    auto& state = State(row, column / kChunk);
    const std::uint32_t busy[] = {Pack(row, kWorker), Pack(row, kWriting)};
    auto computing = [&] {
        const std::uint32_t s = state.load(std::memory_order_acquire);
        return s == busy[0] || s == busy[1];
    };
    // Mostly the chunk is done: then the clock is not read at all.
    if (!computing())
        return;
    // The end of a cheap chunk is waited for awake. Longer waits sleep, giving the worker the
    // core.
    const auto awake = std::chrono::steady_clock::now() + std::chrono::microseconds(4);
    while (computing()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return;
        if (now >= awake)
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
    const unsigned end = std::min<unsigned>(m_height, next + 1);
    m_endRow.store(end);
    // Parked workers are woken for a stretch of rows at a time, never for each row, and not
    // for rows the job copies. One is woken here; each that finds work wakes the next, so the
    // job's thread makes one wake-up, not one for each worker. Without a lock: a worker
    // about to sleep finds the end moved and does not.
    if (m_parked.load() > 0 && (end % kWakeRows == 0 || end == m_height) && WorthWaking(end))
        m_endRow.notify_one();
    if (!m_engaged.load(std::memory_order_relaxed)) {
        if (m_rowWork >= kEngageWork)
            Engage();
        m_rowWork = 0;
    }
}

bool CComputeAhead::WorthWaking(unsigned end) const {
    if (!m_mirror)
        return true;
    const unsigned from = end > kWakeRows ? end - kWakeRows : 0;
    for (unsigned r = from; r < end; ++r) {
        if (!m_mirror->Copies(r))
            return true;
    }
    return false;
}

void CComputeAhead::ComputeChunk(unsigned row, unsigned chunk) {
    auto& state = State(row, chunk);
    std::uint32_t expected = Pack(row, kFree);
    if (!state.compare_exchange_strong(expected, Pack(row, kWorker)))
        return;
    const unsigned first = chunk * kChunk;
    const unsigned last = std::min(first + kChunk, m_width);
    std::uint16_t local[kChunk];
    for (unsigned k = first; k < last; k += kRowPixelsMax) {
        const unsigned n = std::min<unsigned>(last - k, kRowPixelsMax);
        RowCounts(&m_cx[k], m_cy[row], n, m_limit, m_squareCutoff, local + (k - first));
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
            m_wake.wait(lock, [&] {
                return m_quit || (m_active.load() && m_engaged.load() && m_generation != seen);
            });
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
            if (row >= m_endRow.load()) {
                // Parked, not spinning, until the window has moved on or the job stops. The wait
                // is on the window's end itself, so that neither the job nor a worker waking
                // the next takes a lock (a lock here queued the job behind a chain of wake-ups).
                m_parked.fetch_add(1);
                for (std::uint32_t end = m_endRow.load(); row >= end && m_active.load();
                     end = m_endRow.load())
                    m_endRow.wait(end);
                if (m_parked.fetch_sub(1) > 1 && m_active.load())
                    m_endRow.notify_one();
            }
            if (!m_active.load())
                break;
            if (m_mirror && m_mirror->Copies(row))
                continue;  // the job copies this row
            ComputeChunk(row, chunk);
        }
        std::lock_guard lock(m_mutex);
        if (m_busy.fetch_sub(1) == 1)
            m_idle.notify_all();
    }
}
