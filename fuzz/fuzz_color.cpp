// Colour files: reading, then the lookup and palette built from the model, in both layouts, and
// the copy a new image gets. The reader takes 256 bytes only, so the count the lookup is built
// for and the new image's limit come from two bytes past them (16384 and 1000 when absent).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "color/color_load.h"
#include "color/color_table.h"
#include "platform/bytes.h"
#include "sandbox.h"

namespace {

// A logical palette that checks what the loader asks of it.
class CheckingPalette : public PaletteSink {
  public:
    void Resize(std::size_t entries) override { m_size = entries; }
    void SetEntries(std::size_t first, std::span<const PaletteEntry> entries) override {
        if (first > m_size || entries.size() > m_size - first)
            std::abort();
        for (const PaletteEntry& e : entries)
            m_sum += e.red + e.green + e.blue + e.flags;
    }

  private:
    std::size_t m_size = 0;
    unsigned m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Sandbox& box = fuzz::Sandbox::Get();
    box.Reset();
    box.WriteWork("COL.CLR", data, size);
    const std::size_t tail = CColorTable::kFileSize;
    const unsigned count = size >= tail + 2 ? platform::GetU16(data + tail) : 16384u;
    const std::uint16_t newLimit = size >= tail + 4 ? platform::GetU16(data + tail + 2) : 1000;

    {
        CColorTable table(CColorTable::kMaxIterations, LookupLayout::kPaletteIndex);
        CheckingPalette palette;
        LoadColorFile(table, "C:\\FZ\\COL.CLR", count, &palette);
    }
    {
        CColorTable table(CColorTable::kMaxIterations, LookupLayout::kDirectColor);
        if (ReadColorFile("C:\\FZ\\COL.CLR", table))
            ApplyColorTable(table, count, nullptr);
    }

    CopyColorFile("COL", "C:\\FZ\\COL.CLR", "NEW", "C:\\FZ\\NEW.CLR", newLimit);
    return 0;
}
