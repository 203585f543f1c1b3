/*
 * Turns a set-up into a running job and words what the user is told about jobs. StartComputation
 * works in a fixed order: refuse if comp is active, secure the image's lock, copy the colour file,
 * prepare the region, then hand job and lock to comp. Each refusal comes back in JobStart.
 */
#include "workflow/start_job.h"

#include <cerrno>
#include <utility>

#include "compute/mp_kernel.h"
#include "image/paths.h"
#include "platform/dos_path.h"

JobStart StartComputation(CComputation& comp, const ComputeSetup& setup, std::string_view drive,
                          std::string_view dir, CImageLock claim) {
    JobStart result;
    ComputeJob j = comp.Job();
    ConvertSetup(setup, j);
    const std::string name = j.header.Name();
    result.imagePath = MakePath(drive, dir, name, theImageExt);
    // Checked before the lock and the colour file are touched; busy stays false, as the running
    // job is comp's own.
    if (comp.Active()) {
        result.osError = EBUSY;
        return result;
    }
    // A stopped job of this image may still hold its lock: Start takes that one up.
    if ((!claim.Held() || !EqualsIgnoringCase(claim.Path(), result.imagePath)) &&
        !comp.HoldsLockOf(result.imagePath))
        claim = CImageLock::Claim(result.imagePath);
    // The last exit before CopyColorFile writes: going on without a lock could change the colours
    // of an image another computation holds.
    if (!claim.Held() && !comp.HoldsLockOf(result.imagePath)) {
        result.busy = claim.Status() == CImageLock::Result::kBusy;
        result.osError = claim.OsError();
        return result;
    }
    result.copied = CopyColorFile(setup.initialColoring,
                                  MakePath(drive, dir, setup.initialColoring, theColorExt), name,
                                  MakePath(drive, dir, name, theColorExt), j.header.limit);
    // FittedRegion in zoom.cpp also sets the start values on the fitted job before DeepCornersFor,
    // so keep the two sequences alike.
    FitToAspect(j);
    SetStartValues(j);
    const std::optional<FullCoordinates> deep = DeepCornersFor(setup, j);
    result.deep = deep.has_value();
    // claim is given away here and must not be used afterwards.
    result.started =
        comp.Start(j, result.imagePath, deep ? &*deep : nullptr, std::move(claim)) != 0;
    if (!result.started && comp.LastStartProblem() == CComputation::StartProblem::kDeep)
        result.deepProblem = comp.LastDeepProblem();
    result.busy = !result.started && comp.LastStartProblem() == CComputation::StartProblem::kBusy;
    result.osError = result.started ? 0 : comp.LastStartError();
    // A start refused before its image exists leaves no colour file of its own behind either.
    if (!result.started && !result.busy &&
        result.copied.status == ColorCopyResult::Status::kCopied &&
        !platform::File::Exists(result.imagePath)) {
        // A failed removal is swallowed so that the caller still gets the reason the start was
        // refused.
        try {
            platform::File::Remove(MakePath(drive, dir, name, theColorExt));
        } catch (const platform::FileException&) {
        }
    }
    return result;
}

// The report is taken before CloseImage and returned after it.
EndReport EndUnseenComputation(CComputation& comp) {
    const EndReport report = comp.EndJob();
    comp.CloseImage();
    return report;
}

// A deep job in the background gives "MAIN (NAME deep 42%)".
std::string ProgressTitle(const JobProgress& progress, std::string_view displayedBase) {
    const std::string job =
        progress.name + (progress.deep ? " deep " : " ") + std::to_string(progress.Percent()) + "%";
    if (!progress.background)
        return job;
    return std::string(displayedBase.substr(0, 255)) + " (" + job + ")";
}

std::string BusyImageMessage(std::string_view imagePath) {
    // A path with no host path is shown as given.
    const std::string host = platform::HostPathOf(imagePath).value_or(std::string(imagePath));
    return host + " is being computed by another process";
}

std::vector<std::string> OrphanMessages(
    std::string_view drive, std::string_view dir,
    const std::function<std::string(const std::string&)>& nameOf) {
    std::vector<std::string> messages;
    for (const std::string& path : CComputation::IncompleteImages(drive, dir)) {
        messages.push_back((nameOf ? nameOf(path) : platform::HostPathOf(path).value_or(path)) +
                           ": incomplete, and no context to continue it: compute its description "
                           "again");
    }
    return messages;
}
