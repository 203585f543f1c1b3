// A PNG decoded with libpng's own reader, apart from the program's writer: its size, sample
// format, the 16-bit grey samples of a 16-bit grey file and its "Description" text.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

struct DecodedPng {
    bool ok = false;
    unsigned width = 0, height = 0;
    int bitDepth = 0, colorType = -1;
    std::vector<std::uint16_t> samples;  // row-major, for a 16-bit grey file
    std::vector<std::uint8_t> bytes;     // every row's bytes as stored, top row first
    std::string description;
};

namespace detail {
// libpng returns here by longjmp on an error: nothing with a destructor in this frame.
inline bool ReadPng(png_structp png, png_infop info, std::FILE* f, DecodedPng* out,
                    std::vector<png_byte>* row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, f);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bitDepth = png_get_bit_depth(png, info);
    out->colorType = png_get_color_type(png, info);
    png_textp texts = nullptr;
    const int n = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(texts[i].key, "Description") == 0)
            out->description.assign(texts[i].text, texts[i].text_length);
    }
    row->resize(png_get_rowbytes(png, info));
    const bool grey16 = out->bitDepth == 16 && out->colorType == PNG_COLOR_TYPE_GRAY;
    for (unsigned y = 0; y < out->height; ++y) {
        png_read_row(png, row->data(), nullptr);
        out->bytes.insert(out->bytes.end(), row->begin(), row->end());
        for (unsigned x = 0; grey16 && x < out->width; ++x)
            out->samples.push_back(
                static_cast<std::uint16_t>((*row)[2 * x] << 8 | (*row)[2 * x + 1]));
    }
    png_read_end(png, nullptr);
    return true;
}
}  // namespace detail

inline DecodedPng DecodePng(const std::string& hostPath) {
    DecodedPng out;
    std::FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f)
        return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row;
    out.ok = info && detail::ReadPng(png, info, f, &out, &row);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

}  // namespace testing_support
