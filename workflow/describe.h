// From a description to a running job, the same for the window's Compute Description and
// zelto-render: the description is read into a value, the set-up is pre-filled from the displayed
// image (MAIN for zelto-render), the description's fields go over it, and the result must make an
// image before its image is claimed and its colour file written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/job.h"
#include "compute/setup.h"
#include "image/image_file.h"
#include "interchange/description.h"
#include "workflow/setup_check.h"
#include "workflow/start_job.h"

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

// A description read from a file, or parsed from a picture's text in memory: the value every
// later step works from, read once.
struct LoadedDescription {
    std::string origin;               // the DOS path it was read from (the picture, for its text)
    std::optional<Description> desc;  // none: the file could not be opened or read
    int osError = 0;                  // why not, when the system said (0 for a read that failed)
    // Lines it cannot be computed from, or none when it has no description line at all.
    std::vector<DescriptionLineError> lineErrors;

    explicit operator bool() const { return desc.has_value(); }
};

// Reads the description at dosPath (nothing is read from an empty path).
LoadedDescription LoadDescriptionFile(std::string_view dosPath);
// Parses a description held in memory (a picture's text chunk); origin names where it came from.
LoadedDescription LoadDescriptionText(std::string_view text, std::string_view origin);

// What the host decides about a description it computes. Nothing here shows anything: the host
// says what the outcome means when the step returns.
struct DescriptionPlan {
    // Only its colour file: the values are not checked, the image not claimed, no job started.
    bool colourOnly = false;
    // Every value keyword must be given: nothing pre-filled to take them from.
    bool complete = false;
    // Once the values passed the checks and are in a copy of the set-up, before the image is
    // claimed: the host's own changes to them. False refuses the description (the host has
    // said why).
    std::function<bool(ComputeSetup&)> adjust;
    // With the image claimed, before anything of it is written.
    enum class Go {
        kCompute,         // write the colour file and start the job
        kColourFileOnly,  // write the colour file only; the claim goes when the step returns
        kDecline,         // write nothing
    };
    // The host may change the set-up a last time for the job (it is the one applied).
    std::function<Go(ComputeSetup&)> claimed;
};

struct DescriptionOutcome {
    enum class Status {
        kCannotRead,     // the file cannot be opened or read
        kRefused,        // no description, or lines it cannot be computed from (lineErrors)
        kUnsafeName,     // IMAGEDESC is no plain base name
        kMissingFields,  // missing names the keywords (plan.complete)
        kInvalidField,   // invalid names the first field that cannot be computed
        kHostRefused,    // plan.adjust said no
        kBusy,           // another computation has the image (imagePath)
        kCannotClaim,    // the image cannot be made for its lock (imagePath, osError; EBUSY
                         // while comp runs a job)
        kDeclined,       // plan.claimed said no: nothing written
        kChecked,        // CheckDescription: it can be computed; its fields are in the set-up
        kApplied,        // its colour file written (applied), no job asked for
        kStarted,        // its colour file written and the job's start tried (start)
    };
    Status status = Status::kCannotRead;
    std::vector<std::string> missing;
    std::vector<DescriptionLineError> lineErrors;  // kRefused
    SetupField invalid = SetupField::name;
    std::string imagePath;      // from kBusy on
    int osError = 0;            // kCannotClaim
    DescriptionResult applied;  // kApplied, kStarted: where the colour file went, whether written
    JobStart start;             // kStarted: how the start went

    // It passed the checks (and whatever the host asked for after them was done).
    bool Passed() const { return status >= Status::kChecked; }
};

// Checks a loaded description against the pre-filled set-up, as ComputeDescription does before
// it claims anything (plan.adjust included), and puts its fields into the set-up when it passes.
// Nothing is written; the set-up is unchanged unless it passes.
DescriptionOutcome CheckDescription(const LoadedDescription& loaded, ComputeSetup& setup,
                                    const DescriptionPlan& plan = {});

// The one description step of the window and zelto-render: checks the description against the
// pre-filled set-up, claims its image in drive and dir (none given in claim) before anything of
// it is written, asks the host (plan.claimed), writes its colour table as NAME.CLR there, and
// starts its job on comp, which takes the claim over. A claim of a description refused or
// declined goes as the step returns. The set-up is unchanged unless the colour file is applied;
// then it holds the description's values, as the job took them.
DescriptionOutcome ComputeDescription(CComputation& comp, const LoadedDescription& loaded,
                                      ComputeSetup& setup, std::string_view drive,
                                      std::string_view dir, const DescriptionPlan& plan,
                                      CImageLock claim = {});

// Where the corners make no region: ULX not left of LRX, or LRY not below ULY. Each error names
// the line of the corner that gives it (0 when it comes from the pre-filled set-up).
std::vector<DescriptionLineError> RegionErrors(const Description& desc, const ComputeSetup& setup);
