/*
 * Brings a colour file into a table ready for display, and copies a colour file for a new image.
 * Loading tries the named path and then the fallback beside it, prepares the table, and hands its
 * entries to the palette if there is one. Copying works on the raw bytes. Both turn file
 * exceptions into a result value, from which MessageFor makes the window's text and caption.
 */
#include "color/color_load.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/file.h"
#include "platform/format.h"

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Sizes are compared first because std::equal takes its length from a alone and would read
    // past a shorter b. Only A to Z are folded.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

UserMessage MessageFor(const ColorLoadResult& result) {
    using S = ColorLoadResult::Status;
    switch (result.status) {
        case S::kOk:
            break;
        case S::kCannotOpen:
            return {"Can't open file", "Error"};
        case S::kFileError:
            return {platform::OpeningErrorText(result.path, result.osError), "File Open Error"};
        case S::kMemoryError:
            return {"Memory error", "Out of Memory"};
        case S::kDamaged:
            return {result.path.substr(0, 300) +
                        " is damaged and was not loaded. The colors stay as they were.",
                    "Damaged Color File"};
    }
    return {};
}

UserMessage MessageFor(const ColorCopyResult& result) {
    using S = ColorCopyResult::Status;
    switch (result.status) {
        case S::kCopied:
        case S::kSameName:
            break;
        case S::kCannotOpenInfile:
            return {"Cannot open coloring infile", result.path};
        case S::kCannotOpenOutfile:
            return {"Cannot open coloring outfile", result.path};
        case S::kFileError:
            return {"Computation open error", "Compute"};
    }
    return {};
}

std::string DefaultColorPath(std::string_view colorPath) {
    // Drive and directory as the run-time splits them: "X:" and everything up to the last
    // separator.
    std::size_t keep = colorPath.size() >= 2 && colorPath[1] == ':' ? 2 : 0;
    // C:\IMG\A.CLR keeps 7 characters and gives C:\IMG\DEFAULT.CLR; C:A.CLR has no separator,
    // keeps 2 and gives C:DEFAULT.CLR.
    const std::size_t sep = colorPath.find_last_of("\\/");
    if (sep != std::string_view::npos && sep + 1 > keep)
        keep = sep + 1;
    std::string path(colorPath.substr(0, keep));
    path += kDefaultColorName;
    path += '.';
    path += kColorFileExt;
    return path;
}

void PushToPalette(const CColorTable& table, PaletteSink& palette) {
    palette.Resize(CColorTable::kPaletteEntries);
    palette.SetEntries(0, table.Entries().first(CColorTable::kPaletteEntries));
}

std::uint16_t ApplyColorTable(CColorTable& table, unsigned count, PaletteSink* palette) {
    // Purging renumbers the ranges and the band lists, so it comes before the lookup reads them.
    // The lookup comes last because it needs the limit, and direct-colour cells copy the generated
    // entries.
    table.PurgeEmptyRanges();
    table.GenerateAllRanges();
    // The minimum is taken before narrowing: a count of 70000 becomes 16384, where a plain cast
    // would give 4464.
    table.SetIterations(
        static_cast<std::uint16_t>(std::min<unsigned>(count, CColorTable::kMaxIterations)));
    table.BuildLookup();
    // A direct-colour display has no palette: the lookup alone carries the colours.
    if (palette)
        PushToPalette(table, *palette);
    return table.NEntries();
}

ColorLoadResult LoadColorFile(CColorTable& table, std::string_view path, unsigned count,
                              PaletteSink* palette) {
    ColorLoadResult result;
    result.path = std::string(path);
    try {
        bool damaged = false;
        bool read = ReadColorFile(path, table, &damaged);
        // Only a file that did not open leads to the fallback; a damaged one is reported under its
        // own name. The fallback's path replaces the first in the result, so a second failure
        // names the fallback.
        if (!read && !damaged) {
            result.path = DefaultColorPath(path);
            read = ReadColorFile(result.path, table, &damaged);
        }
        if (!read) {
            result.status =
                damaged ? ColorLoadResult::Status::kDamaged : ColorLoadResult::Status::kCannotOpen;
            return result;
        }
        ApplyColorTable(table, count, palette);
    } catch (const platform::FileException& e) {
        result.status = ColorLoadResult::Status::kFileError;
        result.osError = e.OsError();
        result.path = e.Path();
    } catch (const std::bad_alloc&) {
        result.status = ColorLoadResult::Status::kMemoryError;
    }
    return result;
}

ColorCopyResult CopyColorFile(std::string_view sourceName, std::string_view sourcePath,
                              std::string_view newName, std::string_view destPath,
                              std::uint16_t newLimit) {
    ColorCopyResult result;
    if (SameNameIgnoringCase(sourceName, newName)) {
        result.status = ColorCopyResult::Status::kSameName;
        return result;
    }
    // Only the band starts change, so the 256 bytes are handled as they are, without a table.
    CColorTable::FileBytes bytes{};
    platform::File file;
    try {
        if (!file.Open(sourcePath, platform::File::modeRead)) {
            result.status = ColorCopyResult::Status::kCannotOpenInfile;
            result.path = std::string(sourcePath);
            return result;
        }
        file.Read(bytes.data(), bytes.size());
        file.Close();

        // All four slots are treated, whatever the stored band count, because BuildLookup looks at
        // all four. With a limit of 200, a start of 500 becomes 200 and a start of 50 stays.
        for (int j = 0; j < CColorTable::kMaxBands; ++j) {
            std::uint8_t* at = bytes.data() + CColorTable::kBandsOffset + j * ColorBand::kSize;
            ColorBand band = ColorBand::FromBytes(at);
            if (band.start > newLimit)
                band.start = newLimit;
            band.ToBytes(at);
        }

        // The destination is created only after the source has been read and closed, so a source
        // that cannot be opened leaves no new file behind.
        if (!file.Open(destPath, platform::File::modeCreate | platform::File::modeWrite)) {
            result.status = ColorCopyResult::Status::kCannotOpenOutfile;
            result.path = std::string(destPath);
            return result;
        }
        file.Write(bytes.data(), bytes.size());
        file.Close();
    } catch (const platform::FileException& e) {
        file.Abort();
        result.status = ColorCopyResult::Status::kFileError;
        result.osError = e.OsError();
        result.path = e.Path();
    }
    return result;
}
