// The colours of an image's pixels as the screen shows them, shared by the BMP and PNG writers so
// that both files hold exactly the same pixels. Rows are read one at a time from the image's own
// file; an image is never held whole in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/color_table.h"
#include "image/image_file.h"

// Colour-table index of the points that reached the limit: always black.
inline constexpr std::uint8_t kExportInsideIndex = 235;
inline constexpr int kExportPaletteColors = CColorTable::kPaletteEntries;  // 236

// Where a picture's rows come from: the image file at a path, or a file already open (a
// computation's own, whatever lies at its path by now), read through a descriptor of its own;
// one given but closed is opened by its path.
struct ImageSource {
    ImageSource(std::string_view imagePath) : path(imagePath) {}
    ImageSource(const std::string& imagePath) : path(imagePath) {}
    ImageSource(const char* imagePath) : path(imagePath) {}
    ImageSource(const CImageFile& image) : path(image.Path()), open(&image) {}
    std::string_view path;
    const CImageFile* open = nullptr;
    // The image's smooth values (a DOS path; empty: none): the colours blend between
    // neighbouring counts' by them.
    std::string_view smooth;
};

class ExportRows {
  public:
    // False when the image cannot be opened, its header is unusable or it has no pixels, or its
    // smooth values are asked for and cannot be read or are not one for each pixel.
    bool Open(const ImageSource& image);
    // The image's path as opened (for messages).
    std::string Path() const { return m_image.Path(); }
    unsigned Width() const { return m_image.Width(); }
    unsigned Height() const { return m_image.Height(); }

    // Reads row r (0 is the top row). Counts above the limit read as the limit, as the image
    // readers clamp them; rows not yet stored (a computation still running or stopped) read as the
    // limit. Raises platform::FileException when the file cannot be read.
    void Read(unsigned r);
    // The counts of the row read, clamped as Read says.
    const std::vector<std::uint16_t>& Counts() const { return m_counts; }
    // Its smooth values, when the source has them (a row not stored: its counts).
    const std::vector<float>& SmoothValues() const { return m_values; }
    std::uint16_t MinCount() const { return m_image.MinCount(); }
    std::uint16_t MaxCount() const { return m_image.MaxCount(); }
    std::uint16_t Limit() const { return m_image.Limit(); }

    // The row read as 8-bit colour-table indices: a count equal to the limit is 235, any other its
    // one-byte lookup cell minus 10. The table's lookup must be in the palette-index layout.
    void Indices(const CColorTable& table, std::uint8_t* out) const;
    // The row read as three bytes a pixel, in the order the four-byte lookup cell holds them
    // (blue, green, red); with rgb, red first. The lookup must be in the direct-colour layout.
    // With smooth values, an escaping pixel's colour is that of the count below its value,
    // moved towards the next count's by the value's fraction.
    void Colors(const CColorTable& table, std::uint8_t* out, bool rgb) const;

  private:
    CImageFile m_image;
    platform::File m_smoothFile;
    bool m_smooth = false;
    std::vector<float> m_values;
    std::vector<std::uint16_t> m_counts;
    std::vector<std::uint8_t> m_raw;
};

// The colour of an escaping pixel whose count is `count` and smooth value `value`, in the
// direct-colour lookup's cell order (blue, green, red): that of the count below the value, moved
// towards the next count's by the value's fraction. False, `out` untouched, where nothing blends:
// the count is the limit (inside) or the value is not finite.
bool SmoothBlend(std::span<const std::uint8_t> lookup, std::uint16_t count, float value,
                 std::uint16_t limit, std::uint8_t out[3]);

// How writing a picture (BMP or PNG) ended.
struct BmpResult {
    enum class Status {
        kOk,
        kCannotReadImage,  // the image file cannot be opened, or its header is unusable
        kWrongLayout,      // the table's lookup is not in the layout the format needs
        kCannotCreate,     // the picture file cannot be created; nothing was written
        kReadFailed,       // reading the image's rows failed part way
        kWriteFailed,      // writing the picture failed part way (a full disk, ...)
    };
    Status status = Status::kOk;
    std::string path;  // the file concerned
    int osError = 0;
    // After kReadFailed or kWriteFailed the partial picture is deleted; true when that failed too
    // and a cut-short file is left at its path.
    bool partialLeft = false;

    explicit operator bool() const { return status == Status::kOk; }
};

// The first steps of every picture export: the table's lookup checked against the format's
// layout (palette indices or direct colours), then the image opened, so that a missing image
// leaves no empty picture file behind. False, with `result` saying why, when either fails.
bool BeginExport(bool palette8, const CColorTable& table, const ImageSource& image,
                 ExportRows& rows, BmpResult& result);
// Deletes a picture cut short by a failure; sets result.partialLeft when that fails too.
void RemovePartial(std::string_view picturePath, BmpResult& result);
