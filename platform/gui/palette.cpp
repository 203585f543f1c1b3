/*
 * Keeps one process-wide system palette, as entries and as packed RGB values that must be updated
 * together, and copies logical palettes into its middle part. Changes made by realising, animating
 * or resetting end in Changed, which raises the generation and then calls the listeners.
 * SetEntries and Resize touch only the logical palette, whose new colours wait for the next
 * RealizePalette. Colour lookups go either to the static tables or through the current RGB values.
 */
#include "platform/gui/palette.h"

#include <algorithm>
#include <map>

#include "platform/gui/display.h"

namespace platform {

namespace {

// The 20 static colours of the old palette display.
constexpr PaletteEntry kStaticLow[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
constexpr PaletteEntry kStaticHigh[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 255, 255, 0},
};

struct SystemPalette {
    std::array<PaletteEntry, kSystemPaletteSize> entries{};
    std::array<std::uint32_t, kSystemPaletteSize> rgb{};
    // Not owned. It is compared by address to tell whether an animation is visible, and the
    // palette's destructor clears it.
    const LogicalPalette* realized = nullptr;
    std::uint64_t generation = 0;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;

    SystemPalette() { Reset(); }

    // Calls no listener, since the constructor uses it too; ResetSystemPalette adds that step.
    // Listeners and the generation survive a reset.
    void Reset() {
        entries.fill(PaletteEntry{});
        for (int i = 0; i < 10; ++i) {
            entries[i] = kStaticLow[i];
            entries[kFirstHighStatic + i] = kStaticHigh[i];
        }
        for (int i = 0; i < kSystemPaletteSize; ++i)
            UpdateRgb(i);
        realized = nullptr;
    }
    void UpdateRgb(int i) { rgb[i] = PackRgb(entries[i].red, entries[i].green, entries[i].blue); }
    // The generation rises first, and a listener that reads it sees the new value. Because the
    // calls run over a copy, a listener added during the round waits for the next change, and one
    // removed during it is still called this time.
    void Changed() {
        ++generation;
        // Copy first: a listener may remove itself.
        auto copy = listeners;
        for (auto& [id, fn] : copy)
            fn();
    }
};

SystemPalette& Sys() {
    static SystemPalette s;
    return s;
}

}  // namespace

// An unusable size is clamped here, 0 to 1 and 5000 to 1024, where Resize would refuse it.
LogicalPalette::LogicalPalette(int entries) : m_entries(std::clamp(entries, 1, 1024)) {}

LogicalPalette::~LogicalPalette() {
    // Only the pointer goes; the colours stay in the system palette until something replaces them.
    if (Sys().realized == this)
        Sys().realized = nullptr;
}

bool LogicalPalette::Resize(int entries) {
    if (entries < 1 || entries > 1024)
        return false;
    m_entries.resize(entries);
    return true;
}

int LogicalPalette::SetEntries(int first, std::span<const PaletteEntry> entries) {
    if (first < 0 || first >= Size())
        return 0;
    // With 256 entries, first 250 and 10 given, n is min(10, 6) = 6 and the last four are ignored.
    int n = std::min<int>(static_cast<int>(entries.size()), Size() - first);
    std::copy_n(entries.begin(), n, m_entries.begin() + first);
    return n;
}

int LogicalPalette::GetEntries(int first, std::span<PaletteEntry> out) const {
    if (first < 0 || first >= Size())
        return 0;
    int n = std::min<int>(static_cast<int>(out.size()), Size() - first);
    std::copy_n(m_entries.begin() + first, n, out.begin());
    return n;
}

bool LogicalPalette::Animate(int first, std::span<const PaletteEntry> entries) {
    if (first < 0 || first >= Size())
        return false;
    int n = std::min<int>(static_cast<int>(entries.size()), Size() - first);
    SystemPalette& sys = Sys();
    bool shown = sys.realized == this;
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        PaletteEntry& e = m_entries[first + i];
        // A skipped entry still uses up its place in the input: entries[i] always belongs to first
        // + i. The flags are left as they are, which keeps a reserved entry open to later
        // animation.
        if (!(e.flags & kPcReserved))
            continue;
        e.red = entries[i].red;
        e.green = entries[i].green;
        e.blue = entries[i].blue;
        int s = kFirstFreeIndex + first + i;
        // Logical entry 235 lands on index 245, the last free one. Entry 236 would overwrite the
        // static colour at 246, and from there on only the logical palette is updated.
        if (shown && s < kFirstFreeIndex + kFreeEntries) {
            sys.entries[s] = e;
            sys.UpdateRgb(s);
            changed = true;
        }
    }
    // One notice for the whole batch. The result is true even if no entry was reserved or the
    // palette is not on screen.
    if (changed)
        sys.Changed();
    return true;
}

// A short palette leaves the rest of the free range alone: 16 entries fill indices 10..25, while
// 26..245 keep their earlier colours.
int RealizePalette(const LogicalPalette& palette) {
    SystemPalette& sys = Sys();
    int n = std::min(palette.Size(), kFreeEntries);
    for (int e = 0; e < n; ++e) {
        sys.entries[kFirstFreeIndex + e] = palette.Entries()[e];
        sys.UpdateRgb(kFirstFreeIndex + e);
    }
    sys.realized = &palette;
    sys.Changed();
    return n;
}

const LogicalPalette* RealizedPalette() {
    return Sys().realized;
}

PaletteEntry SystemPaletteEntry(int index) {
    // The mask keeps every index inside the array by wrapping it: 256 reads entry 0 and -1 reads
    // entry 255.
    return Sys().entries[static_cast<std::size_t>(index) & 0xFF];
}

const std::array<std::uint32_t, kSystemPaletteSize>& SystemPaletteRgb() {
    return Sys().rgb;
}

void ResetSystemPalette() {
    Sys().Reset();
    Sys().Changed();
}

std::uint64_t SystemPaletteGeneration() {
    return Sys().generation;
}

int AddPaletteListener(std::function<void()> listener) {
    SystemPalette& sys = Sys();
    int id = sys.nextListener++;
    sys.listeners.emplace(id, std::move(listener));
    return id;
}

void RemovePaletteListener(int id) {
    Sys().listeners.erase(id);
}

std::uint8_t NearestStaticIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    int best = 0;
    long bestDistance = -1;
    auto consider = [&](int index, const PaletteEntry& e) {
        long dr = long{e.red} - r, dg = long{e.green} - g, db = long{e.blue} - b;
        long d = dr * dr + dg * dg + db * db;
        // Strictly less, so the first of equals wins: (64, 0, 0) is 4096 from both black and (128,
        // 0, 0), and index 0 is returned. The negative start value lets the first candidate in.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = index;
        }
    };
    for (int i = 0; i < 10; ++i)
        consider(i, kStaticLow[i]);
    for (int i = 0; i < 10; ++i)
        consider(kFirstHighStatic + i, kStaticHigh[i]);
    return static_cast<std::uint8_t>(best);
}

Color SysColor(SysColorId id) {
    switch (id) {
        case SysColorId::window:
            return Color::Rgb(255, 255, 255);
        case SysColorId::windowText:
        case SysColorId::buttonText:
            return Color::Rgb(0, 0, 0);
        case SysColorId::scrollBar:
        case SysColorId::buttonFace:
            return Color::Rgb(192, 192, 192);
        case SysColorId::highlight:
            return Color::Rgb(0, 0, 128);
    }
    return Color::Rgb(0, 0, 0);
}

// An RGB colour is matched against the static entries alone, even when the realised palette holds
// it exactly; those entries are reached by index.
std::uint8_t ColorToIndex(Color c) {
    if (c.kind == Color::Kind::index)
        return c.index;
    return NearestStaticIndex(c.red, c.green, c.blue);
}

// An index is looked up at the moment of the call, and the result can differ after the palette is
// realised or animated.
std::uint32_t ColorToRgb(Color c) {
    if (c.kind == Color::Kind::index)
        return Sys().rgb[c.index];
    return PackRgb(c.red, c.green, c.blue);
}

}  // namespace platform
