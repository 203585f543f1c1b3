#include "workflow/describe.h"

#include <cstdlib>
#include <utility>

#include "compute/coordinates.h"
#include "image/paths.h"
#include "platform/format.h"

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
    if (!main.OpenForRead())
        return false;
    // A damaged header must not fill the missing fields with what no image can be.
    ComputeSetup check = setup;
    PrefillFromImage(check, main);
    PrefillBounds(check, main);
    check.newImageName = theMainName;
    std::string why;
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

namespace {

DescriptionOutcome ApplyRead(DescriptionOutcome out, ComputeSetup& setup,
                             std::string_view colorDrive, std::string_view colorDir,
                             const DescriptionChecks& checks) {
    using Status = DescriptionOutcome::Status;
    if (!out.desc) {
        out.status = Status::kCannotRead;
        return out;
    }
    const Description& desc = *out.desc;
    out.lineErrors = DescriptionRefusal(desc);
    if (!out.lineErrors.empty()) {
        out.status = Status::kRefused;
        return out;
    }
    const std::optional<std::string> name = DescriptionImageName(desc);
    if (!name) {
        out.status = Status::kUnsafeName;
        return out;
    }
    if (checks.complete) {
        out.missing = desc.MissingValueKeywords();
        if (!out.missing.empty()) {
            out.status = Status::kMissingFields;
            return out;
        }
    }
    if (checks.fields) {
        ComputeSetup check = setup;
        ApplyDescriptionFields(desc, check);
        check.newImageName = *name;
        if (const auto bad = FirstInvalidField(check)) {
            out.status = Status::kInvalidField;
            out.invalid = *bad;
            return out;
        }
        out.lineErrors = RegionErrors(desc, check);
        if (!out.lineErrors.empty()) {
            out.status = Status::kRefused;
            return out;
        }
    }
    if (!checks.apply) {
        ApplyDescriptionFields(desc, setup);
        setup.newImageName = *name;
        setup.initialColoring = *name;
        return out;
    }
    if (checks.claimFor) {
        out.imagePath = MakePath(colorDrive, colorDir, *name, theImageExt);
        const CImageLock::Result r = checks.claimFor->Claim(out.imagePath);
        if (r != CImageLock::Result::kLocked) {
            out.status = r == CImageLock::Result::kBusy ? Status::kBusy : Status::kCannotClaim;
            out.osError = checks.claimFor->LastStartError();
            return out;
        }
    }
    out.applied = ApplyDescription(desc, setup, colorDrive, colorDir);
    return out;
}

}  // namespace

DescriptionOutcome ApplyDescriptionFile(std::string_view dosPath, ComputeSetup& setup,
                                        std::string_view colorDrive, std::string_view colorDir,
                                        const DescriptionChecks& checks) {
    DescriptionOutcome out;
    if (!dosPath.empty())
        out.desc = ReadDescriptionFile(dosPath, &out.osError);
    return ApplyRead(std::move(out), setup, colorDrive, colorDir, checks);
}

DescriptionOutcome ApplyReadDescription(std::optional<Description> desc, int openError,
                                        ComputeSetup& setup, std::string_view colorDrive,
                                        std::string_view colorDir,
                                        const DescriptionChecks& checks) {
    DescriptionOutcome out;
    out.desc = std::move(desc);
    out.osError = out.desc ? 0 : openError;
    return ApplyRead(std::move(out), setup, colorDrive, colorDir, checks);
}

DescriptionOutcome ApplyDescriptionText(std::string_view text, ComputeSetup& setup,
                                        std::string_view colorDrive, std::string_view colorDir,
                                        const DescriptionChecks& checks) {
    DescriptionOutcome out;
    out.desc = ParseDescriptionText(text);
    return ApplyRead(std::move(out), setup, colorDrive, colorDir, checks);
}
