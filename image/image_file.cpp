/*
 * Reads and writes image files on top of platform::File, whose exceptions become 0 or false
 * results here. SetPath comes first, then one of the opens fills m_header, and only then do
 * SeekRow and the block readers make sense: they take the row size and the count limit from that
 * header. A failed open closes the file but keeps the path, so it can be tried again, whereas
 * Close on an open file forgets it.
 */
#include "image/image_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "image/paths.h"
#include "platform/bytes.h"

void CImageFile::SetPath(std::string_view path) {
    PathParts parts = SplitPath(path);
    m_drive = parts.drive;
    m_dir = parts.dir;
    m_base = parts.base;
    m_path = MakePath(m_drive, m_dir, m_base, theImageExt);
    m_colorPath = MakePath(m_drive, m_dir, m_base, theColorExt);
    m_pathSet = 1;
}

bool CImageFile::ReadHeader() {
    // A short file leaves the rest of the header copy as it was.
    ImageHeader::Bytes bytes = m_header.ToBytes();
    std::size_t got = 0;
    try {
        Seek(0, begin);
        got = Read(bytes.data(), bytes.size());
    } catch (const platform::FileException&) {
        return false;
    }
    if (got > 0) {
        ImageHeader::Bytes merged = m_header.ToBytes();
        std::copy_n(bytes.begin(), got, merged.begin());
        m_header = ImageHeader::FromBytes(merged.data());
    }
    // m_header has already taken whatever was read, so it can change even when this is false. A
    // left edge of 0 with a stored right edge of -1 gives width 65536, one too many, and is
    // refused.
    return got == ImageHeader::kSize && m_header.Width() <= kMaxWidth;
}

int CImageFile::StartReading() {
    m_open = 1;
    if (!ReadHeader()) {
        CloseFile();
        return 0;
    }
    m_atEnd = 0;
    return 1;
}

int CImageFile::OpenForRead() {
    if (!m_pathSet)
        return 0;
    CloseFile();
    if (!Open(m_path, modeRead))
        return 0;
    return StartReading();
}

int CImageFile::OpenForReadFrom(const CImageFile& other) {
    if (!m_pathSet)
        return 0;
    CloseFile();
    if (!OpenDuplicate(other))
        return 0;
    return StartReading();
}

int CImageFile::Create(const ImageHeader& header, int* osError) {
    if (!m_pathSet)
        return 0;
    CloseFile();
    if (header.Width() > kMaxWidth)
        return 0;
    int error = 0;
    // The length test below relies on this open leaving existing contents in place.
    m_open = Open(m_path, modeReadWrite | modeCreate | modeKeep, &error) ? 1 : 0;
    if (!m_open) {
        if (osError)
            *osError = error;
        return 0;
    }
    try {
        // Never written into a file that holds something: that may be another's (a hard link).
        if (GetLength() != 0)
            throw platform::FileException(EEXIST, m_path);
        ImageHeader::Bytes bytes = header.ToBytes();
        Write(bytes.data(), bytes.size());
    } catch (const platform::FileException& e) {
        if (osError)
            *osError = e.OsError();
        CloseFile();
        return 0;
    }
    // Assigned only after the write succeeded, so a failed Create keeps the previous header. The
    // position is now just behind the header, with no rows stored.
    m_header = header;
    m_atEnd = 1;
    return 1;
}

int CImageFile::OpenForUpdate() {
    if (!m_pathSet)
        return 0;
    CloseFile();
    m_open = Open(m_path, modeReadWrite) ? 1 : 0;
    if (!m_open)
        return 0;
    if (!ReadHeader()) {
        CloseFile();
        return 0;
    }
    try {
        // ReadHeader left the position behind the header; new rows must go after the ones already
        // stored.
        SeekToEnd();
    } catch (const platform::FileException&) {
        CloseFile();
        return 0;
    }
    m_atEnd = 1;
    return 1;
}

void CImageFile::CloseFile() {
    try {
        // The qualifier matters: a plain Close() would pick this class's own Close, which calls
        // back into CloseFile.
        File::Close();
    } catch (const platform::FileException&) {
        // Every write has reported its own errors already; nothing more can be saved here.
    }
    m_open = 0;
}

void CImageFile::Close() {
    if (!File::IsOpen())
        return;
    CloseFile();
    m_pathSet = 0;
    m_path.clear();
    m_base.clear();
    m_colorPath.clear();
}

int CImageFile::SeekRow(unsigned r) {
    if (!m_open)
        return 0;
    // With width 640, row 8 starts at 160 + 2 * 640 * 8 = 10400. The 64-bit product keeps a large
    // r from wrapping; r is not checked against the height.
    std::uint64_t p = ImageHeader::kSize + std::uint64_t{2} * Width() * r;
    try {
        // A file of exactly 10400 bytes is at its end for that row. A row stored only in part does
        // not count as at the end; ReadCounts fills the gap.
        m_atEnd = p >= GetLength() ? 1 : 0;
        Seek(static_cast<std::int64_t>(p), begin);
    } catch (const platform::FileException&) {
        return 0;
    }
    return 1;
}

bool CImageFile::ReadCounts(std::uint16_t* counts, unsigned n) {
    std::vector<std::uint8_t> raw(std::size_t{2} * n);
    std::size_t got;
    try {
        // Halving drops an odd last byte: 7 bytes give 3 counts, and the rest are filled with the
        // limit below.
        got = Read(raw.data(), raw.size()) / 2;
    } catch (const platform::FileException&) {
        return false;
    }
    for (std::size_t i = 0; i < got; ++i)
        counts[i] = platform::GetU16(&raw[2 * i]);
    if (got < n) {
        std::fill(counts + got, counts + n, m_header.limit);
        m_atEnd = 1;
    }
    return true;
}

namespace {

// Both bounds apply: with limit 1000 and 256 entries, last is 255, so a count of 700 takes entry
// 255 and a count of 40 takes entry 40. tableEntries must be at least 1. With the default SIZE_MAX
// only the limit bounds the index, so the table then needs limit + 1 entries.
template <typename Cell>
void Translate(const std::uint16_t* counts, unsigned n, std::uint16_t limit, const Cell* table,
               std::size_t tableEntries, Cell* output) {
    const std::size_t last = std::min<std::size_t>(limit, tableEntries - 1);
    for (unsigned j = 0; j < n; ++j)
        output[j] = table[std::min<std::size_t>(counts[j], last)];
}

}  // namespace

// The caller gets the counts back unclamped; only the table lookup clamps them. After a failed
// read neither array has been changed.
int CImageFile::ReadBlockPaletteIndices(std::uint16_t* counts, unsigned n,
                                        const std::uint8_t* table, std::uint8_t* output,
                                        std::size_t tableEntries) {
    if (!ReadCounts(counts, n))
        return 0;
    Translate(counts, n, m_header.limit, table, tableEntries, output);
    return 1;
}

int CImageFile::ReadBlockColors(std::uint16_t* counts, unsigned n, const std::uint32_t* table,
                                std::uint32_t* output, std::size_t tableEntries) {
    if (!ReadCounts(counts, n))
        return 0;
    Translate(counts, n, m_header.limit, table, tableEntries, output);
    return 1;
}
