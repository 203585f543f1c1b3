// Rows whose counts are those of an earlier row: the set is symmetric about the real axis, and
// the orbit of the conjugate point is the conjugate orbit, rounding for rounding (negation is
// exact), so a row whose imaginary coordinate is bit for bit the negation of a computed row's
// has the same counts. The job copies them instead of computing them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ComputeJob;

class CRowMirror {
  public:
    // Kept counts stay below this many bytes; rows past it are computed again.
    static constexpr std::size_t kMemoryBound = std::size_t{40} << 20;

    // Finds, for each row from the job's current one on, an earlier of those rows whose point
    // is the exact negation of its own (rows share their real coordinates). Drops what an
    // earlier job kept.
    void Begin(const ComputeJob& job);
    // Forgets everything (no row is copied until the next Begin).
    void Clear();

    CRowMirror() = default;
    CRowMirror(const CRowMirror&) = delete;
    CRowMirror& operator=(const CRowMirror&) = delete;
    ~CRowMirror();

    // The counts of `row` when they are an earlier row's, kept; else null.
    const std::uint16_t* Copy(unsigned row) const;
    // The job has finished `row` with these counts: keeps them when a later row copies them,
    // and drops the source `row` copied once no other row will.
    void RowDone(unsigned row, const std::uint16_t* counts);
    // Whether the job will copy `row` from an earlier row (fixed from Begin on: the workers
    // read it).
    bool Copies(unsigned row) const {
        return row >= m_first && row - m_first < m_source.size() && m_source[row - m_first] >= 0;
    }

    // Rows copied since the last Begin.
    unsigned Copied() const { return m_copied; }

  private:
    unsigned m_first = 0;  // the job's row at Begin
    unsigned m_width = 0;
    std::vector<int> m_source;  // by row - m_first: its source row, or -1
    std::vector<int> m_uses;    // by row - m_first: rows that copy it
    std::vector<int> m_slot;    // by row - m_first: where its kept counts go in the arena, or -1
    std::vector<bool> m_done;   // by row - m_first: its counts are in its slot
    // The kept rows' slots in one mapping that asks for huge pages, so keeping rows costs a few
    // page faults instead of one every 4 KB of fresh memory.
    std::uint16_t* m_arena = nullptr;
    std::size_t m_arenaBytes = 0;
    mutable unsigned m_copied = 0;
};
