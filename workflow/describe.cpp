/*
 * Takes a description from its text to a started job. Both loaders find the line errors once, at
 * load; Check() then tests the description over the pre-filled set-up in a fixed order and stops
 * at the first failure. It works on a copy, so a refusal leaves the caller's set-up as it was.
 * CheckDescription ends there, while ComputeDescription goes on to claim the image, ask the host,
 * write the colour file and start the job. The prefill functions supply what a description leaves
 * out, so they come first unless plan.complete demands every value.
 */
#include "workflow/describe.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "compute/coordinates.h"
#include "image/paths.h"
#include "platform/format.h"

// Depth, size, bounds and initial colouring stay as they are; PrefillFromImage and PrefillBounds
// set those.
void BeginSetup(ComputeSetup& setup, const ComputeJob& last) {
    setup.newImageName.clear();
    setup.computeInBackground = last.background;
    setup.squareCutoffBox = last.squareCutoff;
    setup.zoomOutBox = last.zoomOut;
    setup.deepBox = 0;
}

bool DeepByRequest(const CImageFile& image) {
    if (!image.IsOpen() || !ReadCoordinatesOf(image.Path(), image.Header()))
        return false;
    ComputeSetup own;
    PrefillFromImage(own, image);
    // The header's own corners, not the full ones PrefillBounds would take: if pixels stay apart
    // even with these, precision did not force deep mode, so it was asked for.
    own.minXCoord = image.MinXText();
    own.minYCoord = image.MinYText();
    own.maxXCoord = image.MaxXText();
    own.maxYCoord = image.MaxYText();
    ComputeJob job = FittedJob(own);
    SetStartValues(job);
    return PixelsApart(job);
}

void PrefillFromImage(ComputeSetup& setup, const CImageFile& image) {
    setup.iterationDepth = platform::Format("%u", image.Limit());
    setup.horizontalSize = platform::Format("%u", image.Width());
    setup.verticalSize = platform::Format("%u", image.Height());
    setup.initialColoring = image.BaseName();
}

void PrefillBounds(ComputeSetup& setup, const CImageFile& image) {
    // A deep image's bounds are its full corners, beside it.
    if (const std::optional<FullCoordinates> deep =
            ReadCoordinatesOf(image.Path(), image.Header())) {
        setup.minXCoord = deep->minX;
        setup.minYCoord = deep->minY;
        setup.maxXCoord = deep->maxX;
        setup.maxYCoord = deep->maxY;
        return;
    }
    setup.minXCoord = image.MinXText();
    setup.minYCoord = image.MinYText();
    setup.maxXCoord = image.MaxXText();
    setup.maxYCoord = image.MaxYText();
}

bool PrefillFromMain(ComputeSetup& setup, std::string_view drive, std::string_view dir,
                     std::string* problem) {
    CImageFile main;
    main.SetPath(MakePath(drive, dir, theMainName, theImageExt));
    // *problem stays untouched here, so a caller that passed an empty string can tell a missing
    // MAIN from a damaged one.
    if (!main.OpenForRead())
        return false;
    // A damaged header must not fill the missing fields with what no image can be.
    ComputeSetup check = setup;
    PrefillFromImage(check, main);
    PrefillBounds(check, main);
    // The name is one of the set-up's fields and is empty after BeginSetup, so the copy gets
    // MAIN's for the check.
    check.newImageName = theMainName;
    std::string why;
    // The empty Description has no line numbers to give; from RegionErrors only whether it finds
    // anything counts here.
    if (const auto bad = FirstInvalidField(check))
        why = "its header gives " + DescriptionProblem(*bad, FieldText(check, *bad));
    else if (!RegionErrors(Description{}, check).empty())
        why = "its header gives a region without width or height (ULX " + check.minXCoord +
              ", LRX " + check.maxXCoord + ", LRY " + check.minYCoord + ", ULY " + check.maxYCoord +
              ")";
    if (!why.empty()) {
        if (problem)
            *problem = why;
        return false;
    }
    // Filled only now that the copy has passed. The caller's newImageName stays as it was, since
    // only the copy was given MAIN's.
    PrefillFromImage(setup, main);
    PrefillBounds(setup, main);
    return true;
}

std::vector<DescriptionLineError> RegionErrors(const Description& desc, const ComputeSetup& setup) {
    auto lineOf = [&](const char* a, const char* b) {
        for (const char* k : {a, b}) {
            if (const auto it = desc.valueLine.find(k); it != desc.valueLine.end())
                return it->second;
        }
        return 0;
    };
    // Width and height are tested independently, so a region wrong in both ways gives two errors.
    std::vector<DescriptionLineError> errors;
    if (!CoordinateBelow(setup.minXCoord, setup.maxXCoord)) {
        errors.push_back({lineOf("LRX", "ULX"), "ULX " + setup.minXCoord + " is not left of LRX " +
                                                    setup.maxXCoord + ": the region has no width"});
    }
    if (!CoordinateBelow(setup.minYCoord, setup.maxYCoord)) {
        errors.push_back({lineOf("LRY", "ULY"), "LRY " + setup.minYCoord + " is not below ULY " +
                                                    setup.maxYCoord +
                                                    ": the region has no height"});
    }
    return errors;
}

LoadedDescription LoadDescriptionFile(std::string_view dosPath) {
    LoadedDescription loaded;
    loaded.origin = std::string(dosPath);
    // An empty path leaves desc empty and osError 0, which Check() reports as kCannotRead.
    if (!dosPath.empty())
        loaded.desc = ReadDescriptionFile(dosPath, &loaded.osError);
    if (loaded.desc)
        loaded.lineErrors = DescriptionRefusal(*loaded.desc);
    return loaded;
}

LoadedDescription LoadDescriptionText(std::string_view text, std::string_view origin) {
    LoadedDescription loaded;
    loaded.origin = std::string(origin);
    loaded.desc = ParseDescriptionText(text);
    // Text in memory has no file to fail on, so what makes it unusable shows in lineErrors and not
    // as kCannotRead.
    loaded.lineErrors = DescriptionRefusal(*loaded.desc);
    return loaded;
}

namespace {

using Status = DescriptionOutcome::Status;

// The checks of a description against the pre-filled set-up; once it passes, checked is the
// set-up with its fields, named after it, as the host adjusted it.
DescriptionOutcome Check(const LoadedDescription& loaded, const ComputeSetup& setup,
                         const DescriptionPlan& plan, ComputeSetup& checked) {
    DescriptionOutcome out;
    if (!loaded.desc) {
        out.status = Status::kCannotRead;
        out.osError = loaded.osError;
        return out;
    }
    const Description& desc = *loaded.desc;
    if (!loaded.lineErrors.empty()) {
        out.status = Status::kRefused;
        out.lineErrors = loaded.lineErrors;
        return out;
    }
    // The name becomes part of the image's path, so it must be a plain one before anything is
    // built from it.
    const std::optional<std::string> name = DescriptionImageName(desc);
    if (!name) {
        out.status = Status::kUnsafeName;
        return out;
    }
    if (plan.complete) {
        out.missing = desc.MissingValueKeywords();
        if (!out.missing.empty()) {
            out.status = Status::kMissingFields;
            return out;
        }
    }
    // From here on checked holds values that a later test may still refuse; callers use it only
    // when the outcome has passed.
    checked = setup;
    // With a pre-filled width of 640, a description giving 800 makes it 800, and one without a
    // width keeps 640.
    ApplyDescriptionFields(desc, checked);
    checked.newImageName = *name;
    if (!plan.colourOnly) {
        if (const auto bad = FirstInvalidField(checked)) {
            out.status = Status::kInvalidField;
            out.invalid = *bad;
            return out;
        }
        // Comes after the field check, so the corners compared here have each passed on their own.
        out.lineErrors = RegionErrors(desc, checked);
        if (!out.lineErrors.empty()) {
            out.status = Status::kRefused;
            return out;
        }
    }
    // The colour file is written under the description's name, so the new image starts with that
    // colouring and not the pre-filled one.
    checked.initialColoring = *name;
    // Last of all, so that the host sees only values that passed; what it changes is taken as it
    // stands.
    if (!plan.colourOnly && plan.adjust && !plan.adjust(checked)) {
        out.status = Status::kHostRefused;
        return out;
    }
    out.status = Status::kChecked;
    return out;
}

}  // namespace

DescriptionOutcome CheckDescription(const LoadedDescription& loaded, ComputeSetup& setup,
                                    const DescriptionPlan& plan) {
    ComputeSetup checked;
    DescriptionOutcome out = Check(loaded, setup, plan, checked);
    // Passed() compares statuses by their order in the enum, so a new refusal must stand before
    // kChecked there.
    if (out.Passed())
        setup = std::move(checked);
    return out;
}

DescriptionOutcome ComputeDescription(CComputation& comp, const LoadedDescription& loaded,
                                      ComputeSetup& setup, std::string_view drive,
                                      std::string_view dir, const DescriptionPlan& plan,
                                      CImageLock claim) {
    ComputeSetup checked;
    DescriptionOutcome out = Check(loaded, setup, plan, checked);
    if (!out.Passed())
        return out;
    const Description& desc = *loaded.desc;
    // Set before the lock is tried, so that each outcome from here on can name the image.
    out.imagePath = MakePath(drive, dir, checked.newImageName, theImageExt);
    // With colourOnly this value stands: the claim and the host's last word are skipped, and the
    // step ends after the colour file.
    DescriptionPlan::Go go = DescriptionPlan::Go::kColourFileOnly;
    if (!plan.colourOnly) {
        // The running job keeps its own image, and nothing of another is written meanwhile.
        if (comp.Active()) {
            out.status = Status::kCannotClaim;
            out.osError = EBUSY;
            return out;
        }
        // Under the image's lock before anything of it is written, so that nothing of an image
        // another process computes is touched; a stopped job of it here holds it already.
        if (!comp.HoldsLockOf(out.imagePath) &&
            (!claim.Held() || !EqualsIgnoringCase(claim.Path(), out.imagePath)))
            claim = CImageLock::Claim(out.imagePath);
        // Reached without a lock only when the claim just tried has failed. A lock that comp holds
        // is enough, and claim may then be empty.
        if (!claim.Held() && !comp.HoldsLockOf(out.imagePath)) {
            out.status =
                claim.Status() == CImageLock::Result::kBusy ? Status::kBusy : Status::kCannotClaim;
            out.osError = claim.OsError();
            return out;
        }
        // The host gets checked by reference, so its last changes reach both the caller's set-up
        // and the job. Declining returns before setup is touched, and the claim, a parameter held
        // by value, ends with the call.
        go = plan.claimed ? plan.claimed(checked) : DescriptionPlan::Go::kCompute;
        if (go == DescriptionPlan::Go::kDecline) {
            out.status = Status::kDeclined;
            return out;
        }
    }
    // The colour file as the description gives it; the set-up takes the description's values
    // as checked, the host's adjustments with them.
    ComputeSetup scratch = setup;
    // ApplyDescription takes a set-up to change as well as writing the file; the scratch copy
    // keeps those changes from replacing the host's adjustments.
    out.applied = ApplyDescription(desc, scratch, drive, dir);
    setup = std::move(checked);
    // kApplied and kStarted say how far the step came; whether the file was written and the job
    // began is in applied and start.
    if (go != DescriptionPlan::Go::kCompute) {
        out.status = Status::kApplied;
        return out;
    }
    out.status = Status::kStarted;
    // The claim is moved on, not released and taken again, so no other process can get the image
    // in between. setup is passed because checked has been moved from.
    out.start = StartComputation(comp, setup, drive, dir, std::move(claim));
    return out;
}
