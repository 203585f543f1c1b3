// Image files: the header, then the block reads the views make (from the top, from the middle and
// past the end, in both lookup layouts), opening for update, and BMP export of small images.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "color/color_load.h"
#include "color/color_table.h"
#include "image/image_file.h"
#include "interchange/bmp.h"
#include "sandbox.h"

namespace {

constexpr const char* kImagePath = "C:\\FZ\\IMG.ZIM";
// Enough blocks to cross any interesting boundary without reading 65535 rows per input.
constexpr unsigned kMaxBlocks = 24;

// Reads blocks from row `first` as the image view's paint loop does.
void ReadBlocks(CImageFile& img, unsigned first, const CColorTable& table) {
    static std::array<std::uint16_t, 8 * CImageFile::kMaxWidth> counts;
    static std::array<std::uint8_t, 8 * CImageFile::kMaxWidth> indices;
    static std::array<std::uint32_t, 8 * CImageFile::kMaxWidth> colors;
    if (!img.SeekRow(first))
        return;
    const unsigned n = 8u * img.Width();
    const auto lookup = table.Lookup();
    const std::size_t cells = table.LookupCells();
    for (unsigned b = 0; b < kMaxBlocks && !img.AtEnd(); ++b) {
        const bool ok =
            table.Layout() == LookupLayout::kPaletteIndex
                ? img.ReadBlockPaletteIndices(counts.data(), n, lookup.data(), indices.data(),
                                              cells)
                : img.ReadBlockColors(counts.data(), n,
                                      reinterpret_cast<const std::uint32_t*>(lookup.data()),
                                      colors.data(), cells);
        if (!ok)
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Sandbox& box = fuzz::Sandbox::Get();
    box.Reset();
    box.WriteWork("IMG.ZIM", data, size);

    CImageFile img;
    img.SetPath(kImagePath);
    if (!img.OpenForRead())
        return 0;
    // The texts the title, the data view and Write Desc show.
    const std::string texts =
        img.MinXText() + img.MinYText() + img.MaxXText() + img.MaxYText() + img.Header().Name();
    if (img.Width() > CImageFile::kMaxWidth)
        std::abort();  // OpenForRead must refuse a width the buffers cannot hold

    for (LookupLayout layout : {LookupLayout::kPaletteIndex, LookupLayout::kDirectColor}) {
        CColorTable table(CColorTable::kMaxIterations, layout);
        ApplyColorTable(table, img.MaxCount(), nullptr);
        for (unsigned first : {0u, img.Height() / 2, img.Height() + 3})
            ReadBlocks(img, first, table);

        if (std::size_t{img.Width()} * img.Height() <= 4096) {
            const std::string bmp = "C:\\FZ\\OUT.BMP";
            if (layout == LookupLayout::kPaletteIndex) {
                std::array<PaletteEntry, kBmpPaletteColors> palette{};
                WriteBmp8(bmp, kImagePath, table, palette);
            } else {
                WriteBmp24(bmp, kImagePath, table);
            }
        }
    }

    CImageFile update;
    update.SetPath(kImagePath);
    if (update.OpenForUpdate())
        update.Close();
    (void)texts;
    return 0;
}
