/*
 * Lays out the data view as text lines, each with its own height in the window, and paints them.
 * DataViewLines works only from what it is handed, the header, the paths and the colour table, and
 * touches no window; PaintData collects these from the window's current state and draws the
 * result. The lines are built again at each paint, so a changed colour table shows at the next
 * one.
 */
#include "app/data_view.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/main_window.h"
#include "platform/format.h"
#include "platform/gui/palette.h"

namespace {

using platform::Format;

std::string Text(const char* field) {
    return ImageHeader::FieldText(field, ImageHeader::kTextSize);
}

}  // namespace

// The header's lines stand at fixed heights, and those below the bands move with the table's
// counts. With 2 bands and 3 ranges, the bands are at 250 and 265, the number of ranges at 285,
// the ranges at 300, 315 and 330, the palette entries at 350 and the iterations at 370.
std::vector<DataLine> DataViewLines(const ImageHeader& h, std::string_view imagePath,
                                    std::string_view colorPath, const CColorTable& table,
                                    std::string_view deepPath) {
    std::vector<DataLine> lines = {
        {10, "Complex lowerleft x:   " + Text(h.minXText)},
        {25, "Complex upperright x: " + Text(h.maxXText)},
        {40, "Complex lowerleft y:   " + Text(h.minYText)},
        {55, "Complex upperright y: " + Text(h.maxYText)},
        {75, Format("Image pixel width: %d", static_cast<int>(h.Width()))},
        {90, Format("Image pixel height: %d", static_cast<int>(h.Height()))},
        {110, Format("Iterations Computed: %d", int{h.limit})},
        {125, Format("Minimum Iterations: %d", int{h.minCount})},
        {140, Format("Maximum Iterations: %d", int{h.maxCount})},
        // A 32-bit signed total, as the header's sum was always shown: 2^31 and more are
        // negative.
        {160, Format("Total Iterations: %ld", long{static_cast<std::int32_t>(h.totalCount)})},
        {180, Format("File Format Code: %d", int{h.formatCode}) +
                  (deepPath.empty()
                       ? std::string()
                       : "   Deep zoom: the full coordinates are in " + std::string(deepPath))},
        {200, "Path to image file: " + std::string(imagePath)},
        {215, "Path to color file: " + std::string(colorPath)},
        {235, Format("Number of bands: %d", int{table.NBands()})},
    };
    // Counts from a damaged file are shown as far as the table has slots.
    const int nbands = std::clamp<int>(table.NBands(), 0, CColorTable::kMaxBands);
    // Without bands the view ends here: the ranges and the palette and iteration counts are left
    // out too.
    if (table.NBands() <= 0)
        return lines;
    for (int j = 0; j < nbands; ++j) {
        const ColorBand& b = table.Band(j);
        std::string text = Format("Band %d - start: ", j);
        // The cast to 16 unsigned bits shows a negative count as a large number, -1 as 65535. The
        // loop below is bounded by ListLength, not by this number.
        text += Format("%4u width: %u ranges[%u]:", unsigned{b.start}, unsigned{b.width},
                       unsigned{static_cast<std::uint16_t>(b.nranges)});
        for (int k = 0; k < b.ListLength(); ++k)
            text += Format(" %d", int{b.ranges[static_cast<std::size_t>(k)]});
        // How ranges are combined matters only from two on; a value of alternate other than 0 or 1
        // adds no word.
        if (b.nranges > 1) {
            if (b.alternate == 0)
                text += " concatenated";
            else if (b.alternate == 1)
                text += " alternating";
        }
        lines.push_back({250 + 15 * j, text});
    }
    const int y0 = 255 + 15 * table.NBands();
    lines.push_back({y0, Format("Number of ranges: %d", int{table.NRanges()})});
    if (table.NRanges() <= 0)
        return lines;
    const int nranges = std::min<int>(table.NRanges(), CColorTable::kMaxRanges);
    for (int i = 0; i < nranges; ++i) {
        const ColorRange& r = table.Range(i);
        lines.push_back(
            {y0 + 15 + 15 * i,
             Format("Range %d - start: %3u %3u %3u  end: %3u %3u %3u length: %3u style: %u dir: %u",
                    i, unsigned{r.start.red}, unsigned{r.start.green}, unsigned{r.start.blue},
                    unsigned{r.end.red}, unsigned{r.end.green}, unsigned{r.end.blue},
                    unsigned{static_cast<std::uint16_t>(r.length)}, unsigned{r.style},
                    unsigned{r.dir})});
    }
    const int y1 = y0 + 20 + 15 * table.NRanges();
    lines.push_back({y1, Format("Number of palette entries: %u", unsigned{table.NEntries()})});
    lines.push_back({y1 + 20, Format("Number of iterations: %u", unsigned{table.NIter()})});
    return lines;
}

void CMainWindow::PaintData(platform::PaintContext& pc) {
    platform::TextStyle style;
    style.align = platform::TextAlign::leftTop;
    style.text = platform::SysColor(platform::SysColorId::windowText);
    style.transparent = true;
    // The coordinates file is named only when DisplayedCorners finds full coordinates for the
    // image. The lines own their text, so the temporary path string need not outlive the call.
    for (const DataLine& line :
         DataViewLines(m_image.Header(), m_image.Path(), m_image.ColorPath(), m_colors.colortable,
                       DisplayedCorners() ? CoordinatesPathOf(m_image.Path()) : std::string()))
        pc.fb.Text(kDataViewX, line.y, line.text, style);
}
