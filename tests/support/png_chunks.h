// PNG files made byte by byte, so that a test can put into a text chunk what no encoder writes
// (a NUL, megabytes of junk): a 1 x 1 grey picture with one tEXt chunk before its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

inline std::uint32_t PngCrc(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline void PutBe32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

inline void PngChunk(std::string& out, std::string_view type, std::string_view data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type) + std::string(data);
    out += typed;
    PutBe32(out, PngCrc(typed));
}

// The picture with the chunk tEXt "keyword\0text".
inline std::vector<unsigned char> PngWithText(std::string_view keyword, std::string_view text) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBe32(ihdr, 1);
    PutBe32(ihdr, 1);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "tEXt", std::string(keyword) + '\0' + std::string(text));
    // One row: filter 0 and a grey byte, in a stored deflate block with its Adler-32.
    const std::string row("\x00\x80", 2);
    std::string idat("\x78\x01\x01\x02\x00\xFD\xFF", 7);
    idat += row;
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : row) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(idat, b << 16 | a);
    PngChunk(png, "IDAT", idat);
    PngChunk(png, "IEND", "");
    return {png.begin(), png.end()};
}

}  // namespace testing_support
