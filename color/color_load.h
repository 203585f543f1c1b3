// Loading a colour file into a table, making the table ready for display and pushing its entries
// to the logical palette; copying a colour file for a new image. Failures come back as values that
// say which message the window shows; nothing here shows a message itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "color/color_table.h"

// The fallback colour file's base name and the colour-file extension. The image folder keeps the
// same texts as theDefaultName and theColorExt; they are repeated here so that colour loading
// does not depend on the image store.
inline constexpr std::string_view kDefaultColorName = "DEFAULT";
inline constexpr std::string_view kColorFileExt = "CLR";

// The logical palette the table's entries go to (the display layer implements it).
class PaletteSink {
  public:
    virtual ~PaletteSink() = default;
    virtual void Resize(std::size_t entries) = 0;
    // Sets entries first .. first + entries.size() - 1, flags included.
    virtual void SetEntries(std::size_t first, std::span<const PaletteEntry> entries) = 0;
};

// A message box the window shows: text, caption, OK button.
struct UserMessage {
    std::string text;
    std::string caption;
};

struct ColorLoadResult {
    enum class Status {
        kOk,
        kCannotOpen,   // neither the file nor DEFAULT.CLR beside it opens
        kFileError,    // reading failed: osError and path say how and where
        kMemoryError,  // an allocation failed
        kDamaged,      // the file (path) opened but is no colour file the model can hold
    };
    Status status = Status::kOk;
    std::string path;  // the file read (kOk) or the one that failed
    int osError = 0;

    explicit operator bool() const { return status == Status::kOk; }
};

struct ColorCopyResult {
    enum class Status {
        kCopied,
        kSameName,           // the new image keeps the colour file of its own name
        kCannotOpenInfile,   // path: the source file
        kCannotOpenOutfile,  // path: the destination file
        kFileError,          // reading or writing failed after opening: osError and path
    };
    Status status = Status::kCopied;
    std::string path;
    int osError = 0;
};

// "Can't open file" / "Error", "Opening %s returned a 0x%lx." / "File Open Error", "Memory error"
// / "Out of Memory", a damaged file named with "Damaged Color File"; empty for success.
UserMessage MessageFor(const ColorLoadResult& result);
// "Cannot open coloring infile" or "Cannot open coloring outfile" with the path as caption; a file
// error as the set-up reports one, "Computation open error" / "Compute"; empty otherwise.
UserMessage MessageFor(const ColorCopyResult& result);

// The fallback for a colour file: DEFAULT.CLR in the same drive and directory.
std::string DefaultColorPath(std::string_view colorPath);

// Sets the palette to 236 entries, entries 0..235 from the table's generated entries.
void PushToPalette(const CColorTable& table, PaletteSink& palette);

// Purges empty ranges, generates the entries, sets the limit to min(count, 16384), builds the
// lookup and, on a palette display (palette given), pushes the entries. Returns the number of
// entries in use, which palette animation rotates. Raises std::bad_alloc when generation cannot
// allocate its path.
std::uint16_t ApplyColorTable(CColorTable& table, unsigned count, PaletteSink* palette);

// Reads the colour file at path (or DEFAULT.CLR beside it, when path does not open) and applies
// it for counts up to count. On failure, a damaged file included, the table and the palette are
// unchanged.
ColorLoadResult LoadColorFile(CColorTable& table, std::string_view path, unsigned count,
                              PaletteSink* palette);

// Gives a new image its colour file: copies the file of sourceName (at sourcePath) to destPath,
// lowering band starts above newLimit to newLimit. Nothing is copied when sourceName equals
// newName, ignoring case.
ColorCopyResult CopyColorFile(std::string_view sourceName, std::string_view sourcePath,
                              std::string_view newName, std::string_view destPath,
                              std::uint16_t newLimit);
