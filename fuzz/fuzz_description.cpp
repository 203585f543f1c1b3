// Description files: the parser on the text as given, then the whole path a file takes through
// the set-up (read from disk, applied to a set-up, its colour file written and loaded for the
// depth it gives, the job's values converted and fitted) and the writer on what was read.
#include <cstdint>
#include <string>
#include <string_view>

#include "color/color_load.h"
#include "color/color_table.h"
#include "compute/job.h"
#include "compute/setup.h"
#include "interchange/description.h"
#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Sandbox& box = fuzz::Sandbox::Get();
    box.Reset();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Description desc = ParseDescriptionText(text);
    (void)desc.MissingValueKeywords();
    (void)DescriptionImageName(desc);

    box.WriteWork("IN.DSC", text);
    // The set-up as the window pre-fills it from the shown image.
    ComputeSetup setup;
    setup.newImageName = "MAIN";
    setup.initialColoring = "MAIN";
    setup.iterationDepth = "1000";
    setup.horizontalSize = "640";
    setup.verticalSize = "480";
    setup.minXCoord = "-2.0";
    setup.minYCoord = "-1.25";
    setup.maxXCoord = "0.5";
    setup.maxYCoord = "1.25";
    const DescriptionResult applied = ParseDescription(
        "C:\\FZ\\IN.DSC", setup, fuzz::Sandbox::kWorkDrive, fuzz::Sandbox::kWorkDir);
    if (!applied)
        return 0;

    ComputeJob job;
    ConvertSetup(setup, job);
    FitToAspect(job);
    SetStartValues(job);

    CColorTable table(CColorTable::kMaxIterations, LookupLayout::kPaletteIndex);
    if (applied.colorWritten)
        LoadColorFile(table, applied.colorPath, job.header.limit, nullptr);
    else
        DescriptionColors(desc, setup.iterationDepth, table);
    (void)FormatDescription(job.header, applied.name, table);
    return 0;
}
