// An image file of iteration counts: the 160-byte header, then rows of 16-bit counts appended in
// blocks of 8 rows while the image is computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image_header.h"
#include "platform/file.h"

class CImageFile : public platform::File {
  public:
    // The widest image the header holds; rows are read 8 at a time into buffers of this width.
    static constexpr unsigned kMaxWidth = 65535;
    // The tallest: the header keeps height - 1 in a signed 16-bit field.
    static constexpr unsigned kMaxHeight = 32768;
    // Images up to this width keep their block of counts in a buffer of this width, as they
    // always have (a context of theirs holds all of it).
    static constexpr unsigned kNarrowWidth = 1280;
    static constexpr unsigned kBlockRows = 8;

    CImageFile() = default;
    ~CImageFile() override { Close(); }

    // Splits the path (as SplitPath does) into drive, directory and base name; the image and
    // colour paths get the extensions ZIM and CLR. Does not close an open file.
    void SetPath(std::string_view path);

    // Each fails (0) unless SetPath was called; each closes any open file first. A header that
    // cannot be read whole or declares a width above kMaxWidth fails the opening.
    int OpenForRead();
    // The same on the file another object has open, whatever lies at the path by now.
    int OpenForReadFrom(const CImageFile& other);
    // Writes the header into a new, empty file at the path (made here when missing, or the one a
    // computation's lock has just made); a file that holds anything is refused (EEXIST), and a
    // header that cannot be written fails with the system's error in *osError.
    int Create(const ImageHeader& header, int* osError = nullptr);
    int OpenForUpdate();
    // Reads the header again from the file open here (a computation rewrites it at its end);
    // 0 when it cannot be read whole.
    int RereadHeader() { return m_open && ReadHeader() ? 1 : 0; }
    // Closes an open file and forgets the path, base name and colour path (drive and directory
    // stay); does nothing when no file is open. Errors on close are ignored.
    void Close();

    // Positions at row r; the at-end flag tells whether the row is stored yet.
    int SeekRow(unsigned r);
    // Reads n counts (8 rows: n = 8 * Width()) from the current position. Missing counts of the
    // 8 rows become Limit() and set the at-end flag. Each count, clamped to Limit() (and to the
    // table's last entry when its size is given), is looked up in table into output.
    int ReadBlockPaletteIndices(std::uint16_t* counts, unsigned n, const std::uint8_t* table,
                                std::uint8_t* output, std::size_t tableEntries = SIZE_MAX);
    int ReadBlockColors(std::uint16_t* counts, unsigned n, const std::uint32_t* table,
                        std::uint32_t* output, std::size_t tableEntries = SIZE_MAX);

    const ImageHeader& Header() const { return m_header; }
    unsigned Width() const { return m_header.Width(); }
    unsigned Height() const { return m_header.Height(); }
    std::uint16_t Limit() const { return m_header.limit; }
    std::uint16_t MaxCount() const { return m_header.maxCount; }
    std::uint16_t MinCount() const { return m_header.minCount; }
    std::uint32_t TotalCount() const { return m_header.totalCount; }
    std::uint16_t FormatCode() const { return m_header.formatCode; }
    std::string MinXText() const { return Text(m_header.minXText); }
    std::string MinYText() const { return Text(m_header.minYText); }
    std::string MaxXText() const { return Text(m_header.maxXText); }
    std::string MaxYText() const { return Text(m_header.maxYText); }
    int AtEnd() const { return m_atEnd; }
    int IsOpen() const { return m_open; }
    int IsPathSet() const { return m_pathSet; }
    const std::string& Path() const { return m_path; }
    const std::string& ColorPath() const { return m_colorPath; }
    const std::string& BaseName() const { return m_base; }
    const std::string& Drive() const { return m_drive; }
    const std::string& Directory() const { return m_dir; }

  private:
    static std::string Text(const char* field) {
        return ImageHeader::FieldText(field, ImageHeader::kTextSize);
    }
    // Closes the file but keeps the path, so that it can be opened again.
    void CloseFile();
    bool ReadHeader();
    // After a successful open for reading: reads the header, closing again when it is bad.
    int StartReading();
    bool ReadCounts(std::uint16_t* counts, unsigned n);

    ImageHeader m_header;
    int m_atEnd = 0;
    int m_open = 0;
    int m_pathSet = 0;
    std::string m_path, m_colorPath, m_drive, m_dir, m_base;
};
