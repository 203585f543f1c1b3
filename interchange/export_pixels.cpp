/*
 * Turns an image's stored counts into picture pixels, one row at a time. BeginExport checks the
 * lookup layout and opens the source; after that, each Read replaces the row buffers that Indices
 * and Colors translate through the colour table. Both therefore give the row of the latest Read,
 * and need a successful Open first because it sizes those buffers. RemovePartial serves the
 * failure path once a picture file exists.
 */
#include "interchange/export_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bytes.h"
#include "platform/file.h"

// The path is set before anything can fail, so that Path() can name the image in an error result.
bool ExportRows::Open(const ImageSource& image) {
    m_image.SetPath(image.path);
    const bool held = image.open && image.open->IsOpen();
    if (!(held ? m_image.OpenForReadFrom(*image.open) : m_image.OpenForRead()) ||
        m_image.Width() == 0 || m_image.Height() == 0)
        return false;
    m_counts.assign(m_image.Width(), 0);
    m_raw.assign(2 * std::size_t{m_image.Width()}, 0);
    m_smooth = !image.smooth.empty();
    if (m_smooth) {
        m_values.assign(m_image.Width(), 0.0f);
        try {
            // One 4-byte float for each pixel: a 640 by 480 image needs exactly 1228800 bytes. The
            // product starts in 64 bits so that large sizes do not wrap.
            if (!m_smoothFile.Open(image.smooth, platform::File::modeRead) ||
                m_smoothFile.GetLength() != std::uint64_t{4} * m_image.Width() * m_image.Height())
                return false;
        } catch (const platform::FileException&) {
            return false;
        }
    }
    return true;
}

void ExportRows::Read(unsigned r) {
    std::size_t got = 0;
    // A row past the stored data leaves got at 0, and a row cut short gives only its whole 16-bit
    // counts; the fill below sets the rest to the limit.
    if (m_image.SeekRow(r) && !m_image.AtEnd())
        got = m_image.Read(m_raw.data(), m_raw.size()) / 2;
    const std::uint16_t limit = m_image.Limit();
    for (std::size_t i = 0; i < got; ++i)
        m_counts[i] = std::min(platform::GetU16(&m_raw[2 * i]), limit);
    std::fill(m_counts.begin() + static_cast<std::ptrdiff_t>(got), m_counts.end(), limit);
    if (m_smooth) {
        std::vector<std::uint8_t> bytes(4 * m_values.size());
        m_smoothFile.Seek(static_cast<std::int64_t>(bytes.size() * r), platform::File::begin);
        const std::size_t have = m_smoothFile.Read(bytes.data(), bytes.size()) / 4;
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            std::uint32_t bits = i < have ? platform::GetU32(&bytes[4 * i]) : 0;
            float v;
            std::memcpy(&v, &bits, 4);
            // The fallback uses the clamped count, so m_counts must be filled before this loop.
            m_values[i] = i < have ? v : static_cast<float>(m_counts[i]);
        }
    }
}

void ExportRows::Indices(const CColorTable& table, std::uint8_t* out) const {
    const std::span<const std::uint8_t> lookup = table.Lookup();
    const std::uint16_t limit = m_image.Limit();
    for (std::size_t x = 0; x < m_counts.size(); ++x) {
        const std::uint16_t v = m_counts[x];
        const std::uint8_t index = lookup[table.CellOf(v)];
        // A cell below the generated entries is the inside colour (system index 0).
        out[x] = v == limit || index < CColorTable::kFirstSystemIndex
                     ? kExportInsideIndex
                     : static_cast<std::uint8_t>(index - CColorTable::kFirstSystemIndex);
    }
}

bool SmoothBlend(std::span<const std::uint8_t> lookup, std::uint16_t count, float value,
                 std::uint16_t limit, std::uint8_t out[3]) {
    // This also turns away a limit of 0, which would make the clamp's upper bound below negative.
    if (count >= limit || !std::isfinite(value))
        return false;
    // Between the colours of the counts either side of the value; the inside colour (the
    // limit's) is never one of them.
    const double below = std::clamp(std::floor(double{value}), 0.0, limit - 1.0);
    // For a value of 7.25, below is 7 and t is 0.25, so channels of 100 and 140 give 110. A
    // negative value gives count 0's colour, and one past limit - 1 stays at that last count's
    // colour.
    const double t = std::clamp(double{value} - below, 0.0, 1.0);
    const auto n = static_cast<std::uint16_t>(below);
    const std::uint8_t* c0 = &lookup[4 * CColorTable::CellOf(n, LookupLayout::kDirectColor)];
    const std::uint8_t* c1 =
        n + 1u < limit ? &lookup[4 * CColorTable::CellOf(n + 1u, LookupLayout::kDirectColor)] : c0;
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<std::uint8_t>(std::lround(c0[k] + t * (c1[k] - c0[k])));
    return true;
}

void ExportRows::Colors(const CColorTable& table, std::uint8_t* out, bool rgb) const {
    const std::span<const std::uint8_t> lookup = table.Lookup();
    const std::uint16_t limit = m_image.Limit();
    for (std::size_t x = 0; x < m_counts.size(); ++x) {
        const std::uint8_t* cell = &lookup[4 * table.CellOf(m_counts[x])];
        std::uint8_t blended[3];
        // When SmoothBlend declines, cell still points at the count's own lookup entry, so inside
        // points keep their plain colour.
        if (m_smooth && SmoothBlend(lookup, m_counts[x], m_values[x], limit, blended))
            cell = blended;
        std::uint8_t* p = out + 3 * x;
        if (rgb) {
            p[0] = cell[2];
            p[1] = cell[1];
            p[2] = cell[0];
        } else {
            std::memcpy(p, cell, 3);
        }
    }
}

bool BeginExport(bool palette8, const CColorTable& table, const ImageSource& image,
                 ExportRows& rows, BmpResult& result) {
    // The layout decides how lookup cells are addressed and how wide they are, so a mismatch is
    // refused before any row is read.
    const LookupLayout needed = palette8 ? LookupLayout::kPaletteIndex : LookupLayout::kDirectColor;
    if (table.Layout() != needed) {
        result.status = BmpResult::Status::kWrongLayout;
        return false;
    }
    if (!rows.Open(image)) {
        result.path = rows.Path();
        result.status = BmpResult::Status::kCannotReadImage;
        return false;
    }
    return true;
}

void RemovePartial(std::string_view picturePath, BmpResult& result) {
    try {
        platform::File::Remove(picturePath);
    } catch (const platform::FileException&) {
        // The exception stops here, so the status of the failure that led to the removal is kept.
        result.partialLeft = true;
    }
}
