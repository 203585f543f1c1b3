// Small helpers for the colour tests: a lookup layout for one test, tables built from a few
// ranges and bands, and a temporary drive C:.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "color/color_table.h"
#include "platform/dos_path.h"
#include "support/temp_dir.h"

inline ColorRange MakeRange(std::uint16_t style, std::int16_t length, ColorTriple start,
                            ColorTriple end, std::uint16_t dir = REDTOGREEN) {
    ColorRange r;
    r.style = style;
    r.length = length;
    r.dir = dir;
    r.start = start;
    r.end = end;
    return r;
}

inline ColorBand MakeBand(std::uint16_t start, std::initializer_list<std::uint16_t> list,
                          std::uint16_t width = 1, std::uint16_t offset = 0,
                          std::uint16_t alternate = 0) {
    ColorBand b;
    b.start = start;
    b.width = width;
    b.offset = offset;
    b.nranges = static_cast<std::int16_t>(list.size());
    int i = 0;
    for (auto r : list)
        b.ranges[i++] = r;
    b.alternate = alternate;
    return b;
}

// A band that never colours: it starts beyond every limit.
inline ColorBand UnusedBand() {
    return MakeBand(32767, {0});
}

inline void SetModel(CColorTable& t, const std::vector<ColorRange>& ranges,
                     const std::vector<ColorBand>& bands) {
    for (int i = 0; i < CColorTable::kMaxRanges; ++i)
        t.Range(i) = i < static_cast<int>(ranges.size()) ? ranges[i] : ColorRange{};
    for (int j = 0; j < CColorTable::kMaxBands; ++j)
        t.Band(j) = j < static_cast<int>(bands.size()) ? bands[j] : UnusedBand();
    t.SetNRanges(static_cast<std::int16_t>(ranges.size()));
    t.SetNBands(static_cast<std::int16_t>(bands.size()));
}

// Entries, limit and lookup, in the order the program readies a table for display.
inline void Ready(CColorTable& t, std::uint16_t niter) {
    t.PurgeEmptyRanges();
    t.GenerateAllRanges();
    t.SetIterations(niter);
    t.BuildLookup();
}

// The generated entry a lookup cell names: in the one-byte layout its index, in the four-byte
// layout the first entry with that colour (tests give their entries distinct colours); -1 for the
// all-zero cell.
inline int EntryOfCell(const CColorTable& t, std::size_t c) {
    auto lookup = t.Lookup();
    if (t.Layout() == LookupLayout::kPaletteIndex)
        return lookup[c] == 0 ? -1 : lookup[c] - CColorTable::kFirstSystemIndex;
    const std::uint8_t* p = &lookup[4 * c];
    for (int e = 0; e < t.NEntries(); ++e) {
        const PaletteEntry& pe = *t.Entry(static_cast<std::size_t>(e));
        if (p[0] == pe.blue && p[1] == pe.green && p[2] == pe.red && p[3] == 0)
            return e;
    }
    return -1;
}

inline std::vector<int> EntriesOfCells(const CColorTable& t, std::size_t first, std::size_t count) {
    std::vector<int> out;
    for (std::size_t c = first; c < first + count; ++c)
        out.push_back(EntryOfCell(t, c));
    return out;
}

// Drive C: rooted in a fresh temporary directory, with C:\ZELTO made; TMPDIR beside it.
class TempDrive {
  public:
    TempDrive()
        : m_base(testing_support::MakeOwnFolder("zelto-color-")),
          m_root(m_base / "c"),
          m_tmpdir(m_base / "tmp") {
        std::filesystem::create_directories(m_root / "ZELTO");
        platform::SetDriveRoot('C', m_root.string());
    }
    ~TempDrive() {
        platform::ReloadDrives();
        std::error_code ec;
        std::filesystem::remove_all(m_base, ec);
    }
    std::filesystem::path Host(const std::string& relative) const { return m_root / relative; }

  private:
    std::filesystem::path m_base;
    std::filesystem::path m_root;
    testing_support::OwnTmpdir m_tmpdir;
};
