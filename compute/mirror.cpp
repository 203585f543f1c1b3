#include "compute/mirror.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "compute/job.h"

namespace {

// The 80 bits of a value (padding aside), as a key.
struct Bits {
    std::uint64_t significand;
    std::uint16_t signExponent;
    bool operator==(const Bits&) const = default;
};
struct BitsHash {
    std::size_t operator()(const Bits& b) const {
        return std::hash<std::uint64_t>()(b.significand ^ (std::uint64_t{b.signExponent} << 48));
    }
};
Bits BitsOf(const long double& v) {
    Bits b;
    std::memcpy(&b.significand, &v, 8);
    std::memcpy(&b.signExponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
    return b;
}

}  // namespace

CRowMirror::~CRowMirror() {
    Clear();
}

void CRowMirror::Clear() {
    m_source.clear();
    m_uses.clear();
    m_slot.clear();
    m_done.clear();
    if (m_arena)
        munmap(m_arena, m_arenaBytes);
    m_arena = nullptr;
    m_arenaBytes = 0;
    m_copied = 0;
}

void CRowMirror::Begin(const ComputeJob& job) {
    Clear();
    m_first = job.row;
    m_width = job.width;
    if (job.row >= job.height)
        return;
    const unsigned rows = job.height - job.row;
    m_source.assign(rows, -1);
    m_uses.assign(rows, 0);
    m_slot.assign(rows, -1);
    m_done.assign(rows, false);
    // The points the job will form: the same repeated sums from its current row.
    std::unordered_map<Bits, unsigned, BitsHash> seen;
    seen.reserve(rows);
    long double cy = job.cy;
    for (unsigned k = 0; k < rows; ++k) {
        const long double negated = -cy;
        const auto it = seen.find(BitsOf(negated));
        if (it != seen.end()) {
            m_source[k] = static_cast<int>(it->second);
            ++m_uses[it->second];
        }
        seen.emplace(BitsOf(cy), k);
        cy = cy + job.stepY;
    }
    // Which rows are kept, within the bound, in the order the job finishes them; a row whose
    // source is not kept is computed. Decided here, so that the workers know which rows to leave.
    // The rows' points are repeated sums of one step, so they are monotonic: every source lies
    // before every row that copies, and a source's slot, once its copies are done, would never
    // be wanted again. So each kept row has a slot of its own and the bound caps their number.
    int slots = 0;
    const std::size_t rowBytes = std::size_t{m_width} * sizeof(std::uint16_t);
    for (unsigned k = 0; k < rows; ++k) {
        if (m_source[k] >= 0) {
            const auto s = static_cast<unsigned>(m_source[k]);
            if (m_slot[s] < 0) {
                m_source[k] = -1;
                --m_uses[s];
            }
        }
        if (m_uses[k] > 0 && static_cast<std::size_t>(slots + 1) * rowBytes <= kMemoryBound)
            m_slot[k] = slots++;
    }
    if (slots == 0)
        return;
    // Huge pages come in 2 MB: round up to them so that the last one is whole.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const std::size_t want =
        (static_cast<std::size_t>(slots) * rowBytes + kHuge - 1) / kHuge * kHuge;
    void* p = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        // No room: no row is copied, every one is computed.
        std::fill(m_source.begin(), m_source.end(), -1);
        std::fill(m_uses.begin(), m_uses.end(), 0);
        std::fill(m_slot.begin(), m_slot.end(), -1);
        return;
    }
    madvise(p, want, MADV_HUGEPAGE);  // a hint: without it the rows are kept all the same
    m_arena = static_cast<std::uint16_t*>(p);
    m_arenaBytes = want;
}

const std::uint16_t* CRowMirror::Copy(unsigned row) const {
    if (!Copies(row))
        return nullptr;
    const auto s = static_cast<unsigned>(m_source[row - m_first]);
    // Not done only if its source was never finished.
    return m_done[s] ? m_arena + static_cast<std::size_t>(m_slot[s]) * m_width : nullptr;
}

void CRowMirror::RowDone(unsigned row, const std::uint16_t* counts) {
    if (row < m_first || row - m_first >= m_source.size())
        return;
    const unsigned k = row - m_first;
    if (m_source[k] >= 0) {
        const auto s = static_cast<unsigned>(m_source[k]);
        if (m_done[s])
            ++m_copied;
        // No row copies the source any more.
        if (--m_uses[s] == 0)
            m_done[s] = false;
    }
    if (m_uses[k] > 0 && m_slot[k] >= 0) {
        std::copy(counts, counts + m_width,
                  m_arena + static_cast<std::size_t>(m_slot[k]) * m_width);
        m_done[k] = true;
    }
}
