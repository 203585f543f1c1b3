#include "compute/mirror.h"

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

void CRowMirror::Clear() {
    m_source.clear();
    m_uses.clear();
    m_kept.clear();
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
    m_kept.resize(rows);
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
    std::vector<int> left = m_uses;
    std::vector<bool> keep(rows, false);
    std::size_t bytes = 0;
    const std::size_t rowBytes = std::size_t{m_width} * sizeof(std::uint16_t);
    for (unsigned k = 0; k < rows; ++k) {
        if (m_source[k] >= 0) {
            const auto s = static_cast<unsigned>(m_source[k]);
            if (!keep[s]) {
                m_source[k] = -1;
                --m_uses[s];
            } else if (--left[s] == 0) {
                bytes -= rowBytes;
            }
        }
        if (m_uses[k] > 0 && bytes + rowBytes <= kMemoryBound) {
            keep[k] = true;
            bytes += rowBytes;
        }
    }
}

const std::uint16_t* CRowMirror::Copy(unsigned row) const {
    if (!Copies(row))
        return nullptr;
    const auto& kept = m_kept[static_cast<unsigned>(m_source[row - m_first])];
    return kept.empty() ? nullptr : kept.data();  // empty only if its source was never finished
}

void CRowMirror::RowDone(unsigned row, const std::uint16_t* counts) {
    if (row < m_first || row - m_first >= m_source.size())
        return;
    const unsigned k = row - m_first;
    if (m_source[k] >= 0) {
        auto& source = m_kept[static_cast<unsigned>(m_source[k])];
        if (!source.empty())
            ++m_copied;
        if (--m_uses[static_cast<unsigned>(m_source[k])] == 0)
            std::vector<std::uint16_t>().swap(source);
    }
    if (m_uses[k] > 0)
        m_kept[k].assign(counts, counts + m_width);
}
