#include "interchange/png.h"

#include "interchange/png_file.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace {

using Status = BmpResult::Status;

// A description is a few hundred bytes; a larger text chunk in a file found somewhere is not ours
// and is not worth decompressing.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;

struct Io {
    platform::File* file = nullptr;
    int osError = 0;
    bool ioFailed = false;
    // The bytes read, when given: libpng ends a tEXt chunk's text at its first NUL, and only
    // the chunk itself says whether more follows.
    std::vector<std::uint8_t>* capture = nullptr;
};

// Chunks before the pixels worth keeping for that look; a description chunk past it is larger
// than libpng takes anyway.
constexpr std::size_t kMaxCapture = 2 * kMaxChunkBytes + 4096;

void Quiet(png_structp, png_const_charp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ReadData(png_structp png, png_bytep data, std::size_t n) {
    auto* io = static_cast<Io*>(png_get_io_ptr(png));
    std::size_t got = 0;
    try {
        got = io->file->Read(data, n);
    } catch (const platform::FileException& e) {
        io->osError = e.OsError();
    }
    if (got != n) {
        io->ioFailed = true;
        png_error(png, "read failed");
    }
    if (io->capture && io->capture->size() + n <= kMaxCapture)
        io->capture->insert(io->capture->end(), data, data + n);
}

// The whole text of the first tEXt chunk with the keyword, NULs and all, from the chunks read
// after the signature; none when there is no such chunk among them.
std::optional<std::string> RawTextChunk(const std::vector<std::uint8_t>& bytes) {
    const std::string keyword = std::string(kPngDescriptionKeyword) + '\0';
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        const std::size_t data = at + 8;
        if (length > bytes.size() || data + length > bytes.size())
            return std::nullopt;
        const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const std::string_view body(reinterpret_cast<const char*>(&bytes[data]), length);
        if (type == "tEXt" && body.substr(0, keyword.size()) == keyword)
            return std::string(body.substr(keyword.size()));
        at = data + length + 4;
    }
    return std::nullopt;
}

// What the encoder needs, kept out of its frame: libpng reports errors by longjmp, so the frame
// that calls setjmp holds no object with a destructor.
struct Encoding {
    PngFormat format;
    ExportRows& rows;
    const CColorTable& table;
    std::span<const PaletteEntry> palette;
    const char* description;
    std::vector<std::uint8_t> row;
    PngSourceError source;
};

bool ReadRow(Encoding& e, unsigned r) {
    try {
        e.rows.Read(r);
    } catch (const platform::FileException& ex) {
        e.source = {true, ex.OsError()};
        return false;
    }
    if (e.format == PngFormat::kPalette8)
        e.rows.Indices(e.table, e.row.data());
    else
        e.rows.Colors(e.table, e.row.data(), true);
    return true;
}

bool Encode(png_structp png, png_infop info, Encoding& e) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const bool indexed = e.format == PngFormat::kPalette8;
    png_set_IHDR(png, info, e.rows.Width(), e.rows.Height(), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        // Entry 235 stays black: the inside points are black whatever the palette holds there.
        png_color colors[kExportPaletteColors] = {};
        for (int i = 0; i < kExportPaletteColors - 1; ++i) {
            const PaletteEntry& p = e.palette[static_cast<std::size_t>(i)];
            colors[i] = {p.red, p.green, p.blue};
        }
        png_set_PLTE(png, info, colors, kExportPaletteColors);
    }
    SetPngDescription(png, info, e.description);
    png_write_info(png, info);
    for (unsigned r = 0; r < e.rows.Height(); ++r) {
        if (!ReadRow(e, r))
            return false;
        png_write_row(png, e.row.data());
    }
    png_write_end(png, info);
    return true;
}

PngResult WritePng(PngFormat format, std::string_view pngPath, const ImageSource& image,
                   const CColorTable& table, std::span<const PaletteEntry> palette,
                   std::string_view description) {
    PngResult result;
    ExportRows rows;
    if (!BeginExport(format == PngFormat::kPalette8, table, image, rows, result))
        return result;
    // Text chunks hold no NUL; a description never has one, but the text ends there if it did.
    const std::string text(description.substr(0, description.find('\0')));
    Encoding e{format,
               rows,
               table,
               palette,
               text.c_str(),
               std::vector<std::uint8_t>((format == PngFormat::kPalette8 ? 1 : 3) *
                                         std::size_t{rows.Width()}),
               PngSourceError{}};
    return WritePngFile(
        pngPath, rows.Path(), [&](png_structp png, png_infop info) { return Encode(png, info, e); },
        e.source);
}

// The chunk found and its compression code; libpng reports errors by longjmp, so this frame
// holds nothing with a destructor.
bool FindDescription(png_structp png, png_infop info, std::string& out, int& compression) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_textp texts = nullptr;
    const int n = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(texts[i].key, kPngDescriptionKeyword) == 0) {
            compression = texts[i].compression;
            const std::size_t length = texts[i].compression == PNG_ITXT_COMPRESSION_NONE ||
                                               texts[i].compression == PNG_ITXT_COMPRESSION_zTXt
                                           ? texts[i].itxt_length
                                           : texts[i].text_length;
            out.assign(texts[i].text, length);
            return true;
        }
    }
    return false;
}

}  // namespace

PngResult WritePng8(std::string_view pngPath, const ImageSource& image, const CColorTable& table,
                    std::span<const PaletteEntry, kExportPaletteColors> palette,
                    std::string_view description) {
    return WritePng(PngFormat::kPalette8, pngPath, image, table, palette, description);
}

PngResult WritePng24(std::string_view pngPath, const ImageSource& image, const CColorTable& table,
                     std::string_view description) {
    return WritePng(PngFormat::kRgb24, pngPath, image, table, {}, description);
}

std::optional<std::string> ReadPngDescription(std::string_view dosPath) {
    platform::File file;
    if (!file.Open(dosPath, platform::File::modeRead))
        return std::nullopt;
    return ReadPngDescription(file);
}

std::optional<std::string> ReadPngDescription(platform::File& file) {
    png_byte signature[8] = {};
    try {
        if (file.Read(signature, sizeof signature) != sizeof signature ||
            png_sig_cmp(signature, 0, sizeof signature) != 0)
            return std::nullopt;
    } catch (const platform::FileException&) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> read;
    Io io{&file, 0, false, &read};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::string text;
    int compression = PNG_TEXT_COMPRESSION_NONE;
    bool found = false;
    if (info) {
        png_set_read_fn(png, &io, ReadData);
        png_set_sig_bytes(png, sizeof signature);
        png_set_chunk_malloc_max(png, kMaxChunkBytes);
        found = FindDescription(png, info, text, compression);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!found)
        return std::nullopt;
    if (compression == PNG_TEXT_COMPRESSION_NONE) {
        if (std::optional<std::string> raw = RawTextChunk(read))
            return raw;
    }
    return text;
}
