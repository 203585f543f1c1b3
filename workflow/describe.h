// From a description file to a confirmed set-up, the same for the window's Compute Description
// and zelto-render: the set-up is pre-filled from the displayed image (MAIN for zelto-render),
// the description's fields go over it, and the result must make an image before the colour file
// is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/job.h"
#include "compute/setup.h"
#include "image/image_file.h"
#include "interchange/description.h"
#include "workflow/setup_check.h"

// A new set-up: no name yet, the flags of the last job (background, square cutoff, zoom out), and
// no deep mode asked for.
void BeginSetup(ComputeSetup& setup, const ComputeJob& last);
// Whether the image was computed in deep mode by request: it has its full corners beside it, and
// its region alone would have been computed with 80-bit numbers. Recomputing it, or zooming into
// it, asks for deep mode again.
bool DeepByRequest(const CImageFile& image);
// Depth, size and initial colouring of an open image.
void PrefillFromImage(ComputeSetup& setup, const CImageFile& image);
// The image's bounds, as Redo takes them.
void PrefillBounds(ComputeSetup& setup, const CImageFile& image);
// Opens MAIN in the directory and pre-fills size and bounds from it; false when there is none,
// or when its header gives fields no image can be computed from (a size out of bounds, a region
// without width or height), with *problem saying so.
bool PrefillFromMain(ComputeSetup& setup, std::string_view drive, std::string_view dir,
                     std::string* problem = nullptr);

struct DescriptionChecks {
    bool fields = true;     // the values must make an image (off when only the colours are wanted)
    bool complete = false;  // every value keyword must be given: nothing to take them from
    // false: only checked; the fields go into the set-up as applying puts them, and no colour
    // file is written
    bool apply = true;
    // The computation about to compute the image: it takes the image's lock before the colour
    // file is written, so that nothing of an image another process computes is touched.
    CComputation* claimFor = nullptr;
};

struct DescriptionOutcome {
    enum class Status {
        kApplied,
        kCannotRead,     // the file cannot be opened or read
        kRefused,        // no description, or lines it cannot be computed from (lineErrors)
        kUnsafeName,     // IMAGEDESC is no plain base name
        kMissingFields,  // missing names the keywords (checks.complete)
        kInvalidField,   // invalid names the first field that cannot be computed
        kBusy,           // another computation has the image (claimFor)
        kCannotClaim,    // the image cannot be made for its lock (osError; claimFor)
    };
    Status status = Status::kApplied;
    std::optional<Description> desc;  // the description, once read
    std::vector<std::string> missing;
    std::vector<DescriptionLineError> lineErrors;  // kRefused
    SetupField invalid = SetupField::name;
    std::string imagePath;      // kBusy, kCannotClaim
    int osError = 0;            // kCannotClaim; kCannotRead when the file cannot be opened
    DescriptionResult applied;  // kApplied: where the colour file went, whether it was written

    explicit operator bool() const { return status == Status::kApplied; }
};

// Reads the description at dosPath, checks it against the pre-filled set-up and applies it:
// its fields into the set-up and its colour table as NAME.CLR in colorDrive and colorDir. Nothing
// is written and the set-up is unchanged unless it is applied.
DescriptionOutcome ApplyDescriptionFile(std::string_view dosPath, ComputeSetup& setup,
                                        std::string_view colorDrive, std::string_view colorDir,
                                        const DescriptionChecks& checks);
// The same for a description already read (from a file the caller opened): no value when it
// could not be, with the open's error code in openError.
DescriptionOutcome ApplyReadDescription(std::optional<Description> desc, int openError,
                                        ComputeSetup& setup, std::string_view colorDrive,
                                        std::string_view colorDir, const DescriptionChecks& checks);
// The same for a description read from memory (a picture's text chunk).
DescriptionOutcome ApplyDescriptionText(std::string_view text, ComputeSetup& setup,
                                        std::string_view colorDrive, std::string_view colorDir,
                                        const DescriptionChecks& checks);

// Where the corners make no region: ULX not left of LRX, or LRY not below ULY. Each error names
// the line of the corner that gives it (0 when it comes from the pre-filled set-up).
std::vector<DescriptionLineError> RegionErrors(const Description& desc, const ComputeSetup& setup);
