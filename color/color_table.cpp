/*
 * Converts the colouring model to and from its file record, tidies its ranges and bands, and works
 * out colour cells for iteration counts. Data goes from the record into the model, through
 * purging, then band by band into the lookup, whose cells hold a palette index or a copy of a
 * generated entry. The lookup must therefore be rebuilt after a change to ranges, bands, limit or
 * layout, and in direct colour after a change to the entries.
 */
#include "color/color_table.h"

#include <algorithm>
#include <stdexcept>

#include "platform/bytes.h"

using platform::GetU16;
using platform::PutU16;

// --- File records ---------------------------------------------------------------------------

void ColorRange::ToBytes(std::uint8_t* out) const {
    // Nine words in file order make the 18 bytes. The cast keeps the bit pattern of a negative
    // length, -1 as 0xFFFF, and FromBytes turns it back into -1, which counts as empty.
    const std::uint16_t words[9] = {style,       static_cast<std::uint16_t>(length),
                                    dir,         start.red,
                                    start.green, start.blue,
                                    end.red,     end.green,
                                    end.blue};
    for (int i = 0; i < 9; ++i)
        PutU16(out + 2 * i, words[i]);
}

ColorRange ColorRange::FromBytes(const std::uint8_t* bytes) {
    ColorRange r;
    r.style = GetU16(bytes);
    r.length = static_cast<std::int16_t>(GetU16(bytes + 2));
    r.dir = GetU16(bytes + 4);
    r.start = {GetU16(bytes + 6), GetU16(bytes + 8), GetU16(bytes + 10)};
    r.end = {GetU16(bytes + 12), GetU16(bytes + 14), GetU16(bytes + 16)};
    return r;
}

int ColorBand::ListLength() const {
    return std::clamp<int>(nranges, 0, kMaxRanges);
}

void ColorBand::ToBytes(std::uint8_t* out) const {
    PutU16(out, start);
    PutU16(out + 2, width);
    PutU16(out + 4, offset);
    PutU16(out + 6, static_cast<std::uint16_t>(nranges));
    for (int i = 0; i < kMaxRanges; ++i)
        PutU16(out + 8 + 2 * i, ranges[i]);
    PutU16(out + 24, alternate);
}

ColorBand ColorBand::FromBytes(const std::uint8_t* bytes) {
    ColorBand b;
    b.start = GetU16(bytes);
    b.width = GetU16(bytes + 2);
    b.offset = GetU16(bytes + 4);
    b.nranges = static_cast<std::int16_t>(GetU16(bytes + 6));
    for (int i = 0; i < kMaxRanges; ++i)
        b.ranges[i] = GetU16(bytes + 8 + 2 * i);
    b.alternate = GetU16(bytes + 24);
    return b;
}

// The sections must meet without gaps: 2 + 8 * 18 = 146 (0x92), 150 + 4 * 26 = 254 (0xFE), and 254
// + 2 = 256.
static_assert(CColorTable::kRangesOffset + CColorTable::kMaxRanges * ColorRange::kSize ==
              CColorTable::kEntriesOffset);
static_assert(CColorTable::kBandsOffset + CColorTable::kMaxBands * ColorBand::kSize ==
              CColorTable::kNIterOffset);
static_assert(CColorTable::kNIterOffset + 2 == CColorTable::kFileSize);

CColorTable::FileBytes CColorTable::ToFileBytes() const {
    FileBytes out{};
    PutU16(out.data(), static_cast<std::uint16_t>(m_nranges));
    for (int i = 0; i < kMaxRanges; ++i)
        m_ranges[i].ToBytes(out.data() + kRangesOffset + i * ColorRange::kSize);
    PutU16(out.data() + kEntriesOffset, m_nentries);
    PutU16(out.data() + kNBandsOffset, static_cast<std::uint16_t>(m_nbands));
    for (int j = 0; j < kMaxBands; ++j)
        m_bands[j].ToBytes(out.data() + kBandsOffset + j * ColorBand::kSize);
    PutU16(out.data() + kNIterOffset, m_niter);
    return out;
}

void CColorTable::FromFileBytes(std::span<const std::uint8_t> bytes) {
    // Overlaying the bytes on the current model gives a short file exactly the effect of reading
    // it over the table: the fields it does not reach keep their values.
    FileBytes all = ToFileBytes();
    // Bytes past 256 are ignored. A read of 150 bytes replaces the ranges and the three counts but
    // leaves the bands and m_niter alone. Entries and lookup are not touched here.
    std::copy_n(bytes.begin(), std::min(bytes.size(), all.size()), all.begin());
    m_nranges = static_cast<std::int16_t>(GetU16(all.data()));
    for (int i = 0; i < kMaxRanges; ++i)
        m_ranges[i] = ColorRange::FromBytes(all.data() + kRangesOffset + i * ColorRange::kSize);
    m_nentries = GetU16(all.data() + kEntriesOffset);
    m_nbands = static_cast<std::int16_t>(GetU16(all.data() + kNBandsOffset));
    for (int j = 0; j < kMaxBands; ++j)
        m_bands[j] = ColorBand::FromBytes(all.data() + kBandsOffset + j * ColorBand::kSize);
    m_niter = GetU16(all.data() + kNIterOffset);
}

bool CColorTable::FileBytesFit(std::span<const std::uint8_t> bytes) {
    // This test comes first because the reads below index the bytes without checks of their own.
    if (bytes.size() < kFileSize)
        return false;
    const auto count = [&](std::size_t at) {
        return static_cast<std::int16_t>(GetU16(&bytes[at]));
    };
    const int nranges = count(0);
    const int nbands = count(kNBandsOffset);
    if (nranges < 0 || nranges > kMaxRanges || nbands < 0 || nbands > kMaxBands)
        return false;
    for (int j = 0; j < nbands; ++j) {
        const ColorBand band = ColorBand::FromBytes(&bytes[kBandsOffset + j * ColorBand::kSize]);
        if (band.nranges < 0 || band.nranges > ColorBand::kMaxRanges)
            return false;
        for (int p = 0; p < band.nranges; ++p) {
            // The index is held against the 8 slots, not against nranges: with 3 ranges in use, an
            // index of 5 passes here and UsableRanges skips it later.
            if (band.ranges[p] >= kMaxRanges)
                return false;
        }
    }
    return true;
}

// --- Construction and access ----------------------------------------------------------------

CColorTable::CColorTable(unsigned maxIterations, LookupLayout layout)
    : m_layout(layout),
      m_niter(static_cast<std::uint16_t>(std::min<unsigned>(maxIterations, kMaxIterations))),
      m_lookup(new std::uint8_t[kLookupBytes]()),
      m_entries(new PaletteEntry[kEntryCapacity]()) {}

std::size_t CColorTable::LookupCells(LookupLayout layout) {
    return layout == LookupLayout::kPaletteIndex ? kLookupBytes : kLookupBytes / 4;
}

std::size_t CColorTable::CellOf(unsigned count, LookupLayout layout) {
    return std::min<std::size_t>(count, LookupCells(layout) - 1);
}

const PaletteEntry* CColorTable::Entry(std::size_t e) const {
    if (e >= kEntryCapacity)
        throw std::out_of_range("palette entry index");
    return &m_entries[e];
}

// Stored counts are taken as they come from a file; the slots that exist bound every loop.
int CColorTable::RangesInUse() const {
    return std::clamp<int>(m_nranges, 0, kMaxRanges);
}
int CColorTable::BandsInUse() const {
    return std::clamp<int>(m_nbands, 0, kMaxBands);
}

void CColorTable::AppendRange() {
    if (m_nranges < kMaxRanges)
        ++m_nranges;
}

std::uint16_t CColorTable::FirstEntry(int r) const {
    // The sum is kept wide because eight lengths of 32767 make 262136, too much for 16 bits; it is
    // capped before the cast. With three ranges of lengths 10, -3 and 20, FirstEntry(2) is 10 and
    // FirstEntry(3) is 30.
    std::size_t sum = 0;
    const int n = std::min(r, RangesInUse());
    for (int i = 0; i < n; ++i)
        sum += static_cast<std::size_t>(std::max<int>(m_ranges[i].length, 0));
    return static_cast<std::uint16_t>(std::min(sum, kEntryCapacity));
}

// --- Purge ------------------------------------------------------------------------------------

void CColorTable::SetFreeSlot(ColorBand& band) const {
    // The last count below m_niter, so the freed slot sorts behind bands that start lower.
    band.start = static_cast<std::uint16_t>(m_niter - 1);
    band.width = 1;
    band.offset = 0;
    band.nranges = 1;
    band.ranges.fill(0);
    band.alternate = 0;
}

void CColorTable::PurgeEmptyRanges() {
    m_nranges = static_cast<std::int16_t>(RangesInUse());
    // After a removal i stays put, since the next range has moved into slot i. Lengths 5, 0, 0, 7
    // lose slot 1 twice and end as 5, 7. The band lists are renumbered at each removal, while i
    // still fits their numbering.
    for (int i = 0; i < m_nranges;) {
        if (m_ranges[i].length > 0) {
            ++i;
            continue;
        }
        // The vacated last slot keeps its old contents.
        std::copy(m_ranges.begin() + i + 1, m_ranges.begin() + m_nranges, m_ranges.begin() + i);
        --m_nranges;
        DropRangeFromBands(i);
    }
}

void CColorTable::DropRangeFromBands(int k) {
    const int nbands = BandsInUse();
    for (int j = 0; j < nbands; ++j) {
        ColorBand& band = m_bands[j];
        if (band.nranges > ColorBand::kMaxRanges)
            band.nranges = ColorBand::kMaxRanges;
        // p advances only when nothing was removed, so repeated indices all go. For k = 2 the list
        // 0, 2, 1, 2, 3 becomes 0, 1, 2. A negative count skips the loop, and the band is removed
        // below.
        for (int p = 0; p < band.nranges;) {
            if (band.ranges[p] == k) {
                std::copy(band.ranges.begin() + p + 1, band.ranges.begin() + band.nranges,
                          band.ranges.begin() + p);
                --band.nranges;
            } else {
                if (band.ranges[p] > k)
                    --band.ranges[p];
                ++p;
            }
        }
    }
    m_nbands = static_cast<std::int16_t>(nbands);
    for (int j = 0; j < m_nbands;) {
        if (m_bands[j].nranges > 0) {
            ++j;
            continue;
        }
        std::copy(m_bands.begin() + j + 1, m_bands.begin() + m_nbands, m_bands.begin() + j);
        // The count drops first, so that m_bands[m_nbands] is the vacated slot. It may still hold
        // a copy of a band moved down, which BuildLookup would take up again.
        --m_nbands;
        SetFreeSlot(m_bands[m_nbands]);
    }
}

// --- Lookup -----------------------------------------------------------------------------------

void CColorTable::SortBands() {
    const int n = BandsInUse();
    if (n > 1) {
        std::stable_sort(m_bands.begin(), m_bands.begin() + n,
                         [](const ColorBand& a, const ColorBand& b) { return a.start < b.start; });
    }
    // Starts 50 and 10 are sorted to 10 and 50, then become 0 and 50, so counts below the lowest
    // start get a band too.
    m_bands[0].start = 0;
}

namespace {

// The entries of a band's list that name a range able to colour: in use and not empty. The others
// are skipped, so no length of 0 is ever divided by.
struct UsableList {
    std::uint16_t ranges[ColorBand::kMaxRanges];
    std::uint16_t n = 0;
};

UsableList UsableRanges(const ColorBand& band, const CColorTable& table) {
    UsableList list;
    const int inUse = std::clamp<int>(table.NRanges(), 0, CColorTable::kMaxRanges);
    for (int p = 0; p < band.ListLength(); ++p) {
        const std::uint16_t r = band.ranges[p];
        // The first test guards the second, since Range() throws for an index past the last slot.
        // List order and repeats are kept.
        if (r < inUse && table.Range(r).length > 0)
            list.ranges[list.n++] = r;
    }
    return list;
}

}  // namespace

void CColorTable::WriteCell(std::size_t cell, std::uint16_t entry) {
    if (Layout() == LookupLayout::kPaletteIndex) {
        // Entries past the logical palette are never realised: show the last one instead.
        const int e = std::min<int>(entry, kPaletteEntries - 1);
        // Entry 0 gives index 10; entry 300 is held to 235 and gives 245, which fits the byte.
        m_lookup[cell] = static_cast<std::uint8_t>(kFirstSystemIndex + e);
    } else {
        const PaletteEntry& pe = m_entries[std::min<std::size_t>(entry, kEntryCapacity - 1)];
        std::uint8_t* p = &m_lookup[4 * cell];
        p[0] = pe.blue;
        p[1] = pe.green;
        p[2] = pe.red;
        p[3] = 0;
    }
}

void CColorTable::FillBandLookup(int j) {
    if (j < 0 || j >= kMaxBands)
        return;
    const ColorBand& band = m_bands[j];
    const std::uint16_t base = j == 0 ? 0 : band.start;
    // The slots must already be sorted: the difference below is taken modulo 65536, so a next
    // start of 100 after a base of 200 would give 65436 counts.
    const std::uint16_t next = j < kMaxBands - 1 ? m_bands[j + 1].start : m_niter;
    const std::uint16_t count = static_cast<std::uint16_t>(next - base);
    const std::uint16_t w = band.width > 1 ? band.width : 1;
    const std::uint16_t off = band.offset;
    const UsableList list = UsableRanges(band, *this);
    if (list.n == 0)
        return;
    const std::uint16_t n = list.n;
    const bool alternating = band.alternate == 1;

    std::uint16_t first[ColorBand::kMaxRanges];
    std::uint16_t length[ColorBand::kMaxRanges];
    for (int p = 0; p < n; ++p) {
        first[p] = FirstEntry(list.ranges[p]);
        length[p] = static_cast<std::uint16_t>(m_ranges[list.ranges[p]].length);
    }

    const std::size_t cells = LookupCells();
    std::uint16_t k = 0;
    std::uint16_t m = 0;
    for (std::size_t t = 0; t < count; ++t) {
        const std::size_t c = base + t;
        if (c >= cells)
            break;  // counts past the buffer's last cell are not stored
        std::uint16_t pos;
        std::uint16_t e;
        // One range after another: m counts within range k, and each colour lasts w counts. With
        // first 0 and 3, lengths 3 and 2, w = 2 and off = 1, the entries run 1, 1, 2, 2, 0, 0, 4,
        // 4, 3, 3 and then start over.
        if (!alternating) {
            const std::uint16_t L = length[k];
            pos = static_cast<std::uint16_t>(static_cast<std::uint16_t>(m / w + off) % L);
            e = static_cast<std::uint16_t>(first[k] + pos);
            ++m;
            if (m == static_cast<std::uint16_t>(L * w)) {
                m = 0;
                if (++k == n)
                    k = 0;
            }
        } else {
            // Interleaved: k counts within a round over the ranges and m numbers the rounds. The
            // same ranges with w = 2 and off = 0 give 0, 0, 3, 3, 1, 1, 4, 4, 2, 2, 3, 3; the
            // shorter range repeats sooner.
            const int p = std::min<int>(k / w, n - 1);
            const std::uint16_t L = length[p];
            pos = static_cast<std::uint16_t>(static_cast<std::uint16_t>(m + off) % L);
            e = static_cast<std::uint16_t>(first[p] + pos);
            ++k;
            if (k == static_cast<std::uint16_t>(n * w)) {
                k = 0;
                ++m;
            }
        }
        WriteCell(c, e);
    }
}

void CColorTable::BuildLookup() {
    // Makes SortBands order all four slots; the true count is stored once filling has ended.
    m_nbands = kMaxBands;
    SortBands();
    int filled = 0;
    while (filled < kMaxBands) {
        const ColorBand& band = m_bands[filled];
        // Filling ends at the first slot that cannot colour, and the slots behind it drop out of
        // the count even if they have usable ranges.
        if (band.start >= m_niter || UsableRanges(band, *this).n == 0)
            break;
        FillBandLookup(filled);
        ++filled;
    }
    m_nbands = static_cast<std::int16_t>(filled);
    // This follows the filling because a band can run past the limit: with m_niter 200 and starts
    // 0 and 500, band 0 writes cells 0 to 499, and cell 200 is then cleared.
    const std::size_t cell = CellOf(m_niter);
    if (Layout() == LookupLayout::kPaletteIndex) {
        m_lookup[cell] = 0;
    } else {
        std::fill_n(&m_lookup[4 * cell], 4, std::uint8_t{0});
    }
}

// --- Copy and compare -------------------------------------------------------------------------

void CColorTable::CopyFrom(const CColorTable& source) {
    if (&source == this)
        return;
    m_nranges = source.m_nranges;
    m_ranges = source.m_ranges;
    m_nbands = source.m_nbands;
    m_bands = source.m_bands;
    m_niter = source.m_niter;
    m_nentries = source.m_nentries;
    // The cells are copied as built, so the layout they were built in comes with them.
    m_layout = source.m_layout;
    const std::size_t cellBytes = Layout() == LookupLayout::kPaletteIndex ? 1 : 4;
    // CellOf depends on m_layout and m_niter, so both are copied first. A limit of 1000 copies
    // 1001 cells, 4004 bytes in direct colour; cells beyond them keep this table's old contents.
    const std::size_t cells = CellOf(m_niter) + 1;
    std::copy_n(source.m_lookup.get(), cells * cellBytes, m_lookup.get());
    std::copy_n(source.m_entries.get(), std::min<std::size_t>(m_nentries, kEntryCapacity),
                m_entries.get());
}

bool CColorTable::IsEqual(const CColorTable& other) const {
    // All eight range slots take part, in use or not, so leftovers in an unused slot make two
    // tables differ.
    if (m_nranges != other.m_nranges || m_ranges != other.m_ranges || m_niter != other.m_niter ||
        m_nbands != other.m_nbands)
        return false;
    // All four slots are compared, whatever m_nbands is. Equal nranges is tested before the lists,
    // so the length of a's list holds for b too.
    for (int j = 0; j < kMaxBands; ++j) {
        const ColorBand& a = m_bands[j];
        const ColorBand& b = other.m_bands[j];
        if (a.start != b.start || a.width != b.width || a.offset != b.offset ||
            a.alternate != b.alternate || a.nranges != b.nranges ||
            !std::equal(a.ranges.begin(), a.ranges.begin() + a.ListLength(), b.ranges.begin()))
            return false;
    }
    return true;
}
