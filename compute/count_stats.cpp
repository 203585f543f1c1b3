#include "compute/count_stats.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void AddCountStats(const std::uint16_t* counts, std::size_t n, CountStats& stats) {
    std::size_t k = 0;
#if defined(__SSE2__)
    // Eight counts a step. SSE2 compares 16-bit lanes as signed only: flipping the top bit maps
    // the unsigned order onto the signed one. The sums go into 32-bit lanes, flushed before
    // they could overflow.
    if (n >= 8) {
        const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i zero = _mm_setzero_si128();
        __m128i lo = _mm_set1_epi16(static_cast<short>(stats.lo ^ 0x8000));
        __m128i hi = _mm_set1_epi16(static_cast<short>(stats.hi ^ 0x8000));
        while (k + 8 <= n) {
            // 4 lanes of at most 2 * 65535 a step: 16384 steps stay below 2^32 a lane.
            const std::size_t stop = std::min(n - (n - k) % 8, k + std::size_t{8} * 16384);
            __m128i sum = zero;
            for (; k < stop; k += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + k));
                const __m128i s = _mm_xor_si128(v, flip);
                lo = _mm_min_epi16(lo, s);
                hi = _mm_max_epi16(hi, s);
                sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(v, zero));
                sum = _mm_add_epi32(sum, _mm_unpackhi_epi16(v, zero));
            }
            alignas(16) std::uint32_t parts[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(parts), sum);
            stats.total += std::uint64_t{parts[0]} + parts[1] + parts[2] + parts[3];
        }
        alignas(16) std::uint16_t los[8], his[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(los), _mm_xor_si128(lo, flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(his), _mm_xor_si128(hi, flip));
        stats.lo = *std::min_element(los, los + 8);
        stats.hi = *std::max_element(his, his + 8);
    }
#endif
    for (; k < n; ++k) {
        stats.lo = std::min(stats.lo, counts[k]);
        stats.hi = std::max(stats.hi, counts[k]);
        stats.total += counts[k];
    }
}
