// The colouring model: up to 8 colour ranges that generate palette entries, up to 4 bands that map
// runs of iteration counts onto those ranges, and the count-to-colour lookup built from them. The
// model fields are, in this order and byte for byte, the 256-byte colour file (.CLR).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/palette_entry.h"

// Range styles, as the Color Editor and description files name them.
inline constexpr std::uint16_t HIS = 0;
inline constexpr std::uint16_t HISSYM = 1;
inline constexpr std::uint16_t RGB = 2;
inline constexpr std::uint16_t RGBSYM = 3;
inline constexpr std::uint16_t PURE = 4;  // every other value behaves as PURE too

// The way HIS and HISSYM ranges turn the hue.
inline constexpr std::uint16_t REDTOGREEN = 0;
inline constexpr std::uint16_t REDTOBLUE = 1;

struct ColorTriple {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    bool operator==(const ColorTriple&) const = default;
};

// One colour range: a run of `length` palette entries from `start` to `end`. 18 bytes on file.
struct ColorRange {
    static constexpr std::size_t kSize = 18;

    std::uint16_t style = 0;
    std::int16_t length = 0;  // 0 or less: empty
    std::uint16_t dir = 0;
    ColorTriple start;
    ColorTriple end;

    void ToBytes(std::uint8_t* out) const;
    static ColorRange FromBytes(const std::uint8_t* bytes);
    bool operator==(const ColorRange&) const = default;
};

// One band: the counts from `start` up to the next band's start, coloured from a list of ranges.
// 26 bytes on file.
struct ColorBand {
    static constexpr std::size_t kSize = 26;
    static constexpr int kMaxRanges = 8;

    std::uint16_t start = 0;
    std::uint16_t width = 0;   // counts per colour step; 0 means 1
    std::uint16_t offset = 0;  // where in each range the band begins
    std::int16_t nranges = 0;  // entries used in `ranges`
    std::array<std::uint16_t, kMaxRanges> ranges{};
    std::uint16_t alternate = 0;  // 1: ranges interleave; otherwise they follow one another

    // The number of list entries that exist: `nranges` taken into 0..8.
    int ListLength() const;

    void ToBytes(std::uint8_t* out) const;
    static ColorBand FromBytes(const std::uint8_t* bytes);
    bool operator==(const ColorBand&) const = default;
};

// The table's generated entries are in the display's layout.
using platform::PaletteEntry;

static_assert(sizeof(ColorTriple) == 6 && sizeof(ColorRange) == ColorRange::kSize);
static_assert(sizeof(ColorBand) == ColorBand::kSize);

// What a lookup cell holds: a table's own choice, made by whoever shows or writes its colours (the
// window from its display, an export from its picture format).
enum class LookupLayout {
    kPaletteIndex,  // one byte per count: system palette index 10 + entry
    kDirectColor,   // four bytes per count: blue, green, red, 0
};

class CColorTable {
  public:
    static constexpr int kMaxRanges = 8;
    static constexpr int kMaxBands = 4;
    static constexpr std::uint16_t kMaxIterations = 16384;
    static constexpr std::size_t kFileSize = 256;
    static constexpr std::size_t kRangesOffset = 0x02;
    static constexpr std::size_t kEntriesOffset = 0x92;
    static constexpr std::size_t kNBandsOffset = 0x94;
    static constexpr std::size_t kBandsOffset = 0x96;
    static constexpr std::size_t kNIterOffset = 0xFE;
    static constexpr std::size_t kLookupBytes = 131072;
    static constexpr std::size_t kEntryCapacity = 131072 / sizeof(PaletteEntry);
    // The logical palette: entries 0..235 shown at system indices 10..245.
    static constexpr int kPaletteEntries = 236;
    static constexpr int kFirstSystemIndex = 10;

    using FileBytes = std::array<std::uint8_t, kFileSize>;

    // m_niter = the smaller of maxIterations and 16384; both buffers zero-filled. The range and
    // band slots start zeroed; every user fills them from a file or another table.
    explicit CColorTable(unsigned maxIterations = kMaxIterations,
                         LookupLayout layout = LookupLayout::kPaletteIndex);
    CColorTable(const CColorTable&) = delete;
    CColorTable& operator=(const CColorTable&) = delete;

    // The layout of the lookup's cells. A change takes effect at the next BuildLookup; the cells
    // already built are left as they are.
    void SetLayout(LookupLayout layout) { m_layout = layout; }
    LookupLayout Layout() const { return m_layout; }
    // Cells the lookup buffer holds in a layout (131072 or 32768), and in this table's.
    static std::size_t LookupCells(LookupLayout layout);
    std::size_t LookupCells() const { return LookupCells(m_layout); }
    // A count as a lookup index: counts past the buffer's last cell read the last cell.
    static std::size_t CellOf(unsigned count, LookupLayout layout);
    std::size_t CellOf(unsigned count) const { return CellOf(count, m_layout); }

    ColorRange& Range(int i) { return m_ranges.at(static_cast<std::size_t>(i)); }
    const ColorRange& Range(int i) const { return m_ranges.at(static_cast<std::size_t>(i)); }
    ColorBand& Band(int j) { return m_bands.at(static_cast<std::size_t>(j)); }
    const ColorBand& Band(int j) const { return m_bands.at(static_cast<std::size_t>(j)); }

    std::int16_t NRanges() const { return m_nranges; }
    std::int16_t NBands() const { return m_nbands; }
    std::uint16_t NEntries() const { return m_nentries; }
    std::uint16_t NIter() const { return m_niter; }
    void SetNRanges(std::int16_t n) { m_nranges = n; }
    void SetNBands(std::int16_t n) { m_nbands = n; }
    void SetNEntries(std::uint16_t n) { m_nentries = n; }
    void SetIterations(std::uint16_t niter) { m_niter = niter; }

    // Generated entry e (0 <= e < kEntryCapacity).
    const PaletteEntry* Entry(std::size_t e) const;
    std::span<const PaletteEntry> Entries() const { return {m_entries.get(), kEntryCapacity}; }
    // The whole lookup buffer; cell c is byte c or bytes 4c..4c+3, as the layout says.
    std::span<const std::uint8_t> Lookup() const { return {m_lookup.get(), kLookupBytes}; }

    // m_nranges + 1, at most 8.
    void AppendRange();
    // Sum of the (positive) lengths of the ranges below both r and m_nranges, at most the entry
    // buffer's capacity.
    std::uint16_t FirstEntry(int r) const;

    // Removes every empty range in use and renumbers the band lists to match.
    void PurgeEmptyRanges();
    // After range k has gone: drops k from every band list, renumbers the indices above it and
    // removes the bands left without ranges.
    void DropRangeFromBands(int k);
    // Sorts the bands in use by start; band 0 then starts at 0.
    void SortBands();
    // Rebuilds the lookup for counts 0..m_niter from all four band slots and recounts m_nbands.
    void BuildLookup();
    // Fills the cells of band j, from its start up to the next slot's start (m_niter for slot 3).
    void FillBandLookup(int j);

    // Generates the entries of range r; returns its end index (m_nentries when r is not in use).
    // Raises std::bad_alloc when the working path cannot be allocated.
    std::uint16_t GenerateRange(int r);
    // m_nentries = the end index of each range in use, in order.
    void GenerateAllRanges();

    // The model, entries and lookup of the source, and the layout its lookup is in.
    void CopyFrom(const CColorTable& source);
    // Compares the models (the band lists as far as each band uses them); not entries or lookup.
    bool IsEqual(const CColorTable& other) const;

    // The colour file: the model fields, little-endian.
    FileBytes ToFileBytes() const;
    // Takes the model from the bytes given; a short read (fewer than 256) leaves the rest as is.
    void FromFileBytes(std::span<const std::uint8_t> bytes);
    // Whether bytes are a whole colour file the model can hold: all 256 bytes; 0..8 ranges and
    // 0..4 bands; every band in use with 0..8 list entries, each naming one of the 8 range slots.
    // A range of length 0 or less is empty, and loading purges it.
    static bool FileBytesFit(std::span<const std::uint8_t> bytes);

  private:
    int RangesInUse() const;
    int BandsInUse() const;
    void SetFreeSlot(ColorBand& band) const;
    void WriteCell(std::size_t cell, std::uint16_t entry);

    LookupLayout m_layout;
    std::int16_t m_nranges = 0;
    std::array<ColorRange, kMaxRanges> m_ranges{};
    std::uint16_t m_nentries = 0;
    std::int16_t m_nbands = 0;
    std::array<ColorBand, kMaxBands> m_bands{};
    std::uint16_t m_niter = 0;
    std::unique_ptr<std::uint8_t[]> m_lookup;
    std::unique_ptr<PaletteEntry[]> m_entries;
};

// Reads a colour file into the table. False when it cannot be opened or is damaged (see
// FileBytesFit); the table is unchanged then and *damaged says which. Raises
// platform::FileException when reading fails.
bool ReadColorFile(std::string_view dosPath, CColorTable& table, bool* damaged = nullptr);
// Creates or truncates the file and writes the table's 256 bytes. False when the file cannot be
// created or written, with the system's error in *osError when given.
bool WriteColorFile(std::string_view dosPath, const CColorTable& table, int* osError = nullptr);
