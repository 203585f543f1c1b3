// Little-endian fields of file records, and the 10-byte extended real.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform {

static_assert(std::numeric_limits<long double>::digits == 64 && LDBL_MAX_EXP == 16384,
              "Zelto computes in 80-bit extended precision: long double must be the x87 format "
              "with a 64-bit significand (build on x86-64 with GCC or Clang, without "
              "-mlong-double-64/-128).");
static_assert(sizeof(long double) >= 10, "long double must hold the 10-byte extended format");

inline std::uint16_t GetU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t GetI16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(GetU16(p));
}
inline std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutI16(std::uint8_t* p, std::int16_t v) {
    PutU16(p, static_cast<std::uint16_t>(v));
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The x87 extended format is what long double holds in its first 10 bytes on x86 (checked
// above), little-endian: 64-bit significand with explicit integer bit, then sign and exponent.
inline long double GetExtended(const std::uint8_t* p) {
    long double v = 0.0L;
    std::memcpy(&v, p, 10);
    return v;
}
inline void PutExtended(std::uint8_t* p, long double v) {
    std::uint8_t raw[sizeof(long double)];
    std::memcpy(raw, &v, sizeof raw);
    std::memcpy(p, raw, 10);
}

}  // namespace platform
