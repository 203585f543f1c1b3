// From a confirmed set-up to a running job: the one sequence the window's set-up and zelto-render
// both use, so that their files are the same byte for byte; and the end of a job nobody watches.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "color/color_load.h"
#include "compute/job.h"
#include "compute/setup.h"

struct JobStart {
    ColorCopyResult copied;  // how the new image got its colour file
    std::string imagePath;
    bool started = false;  // false: the image file could not be created
    bool busy = false;     // not started: another computation has the image
    int osError = 0;       // not started and not busy: why, when the system said
    // Computed in deep mode: past the reach of 80-bit numbers, or asked for.
    bool deep = false;
    std::string deepProblem;  // not started: why deep mode cannot compute the region
};

// Converts the set-up into the job, takes the image's lock, copies the initial colouring for the
// new image, fits the region to the image's aspect, sets the start values and creates the image
// in drive and dir. Nothing is written when another computation has the image. A region whose
// pixels 80-bit numbers cannot tell apart, or a set-up that asks for it, is computed in deep
// mode from the full texts of its corners. claim: the image's lock when the host holds it
// already; the started job takes it over, and a start refused lets it go.
JobStart StartComputation(CComputation& comp, const ComputeSetup& setup, std::string_view drive,
                          std::string_view dir, CImageLock claim = {});

// Ends a computation nobody watches, as the window ends one in the background: the final header,
// and the image of a completed job closed (a stopped one leaves its context file).
EndReport EndUnseenComputation(CComputation& comp);

// The window's title while a job runs: "NAME 42%" for the job it shows, or the displayed image's
// base name with the job's in brackets, "MAIN (NAME 42%)", for one in the background. A deep
// job says so.
std::string ProgressTitle(const JobProgress& progress, std::string_view displayedBase);

// The refusal of a second computation of an image, naming it.
std::string BusyImageMessage(std::string_view imagePath);

// The images the last computation in a directory left incomplete and without a context, each
// with what to do about it: "PATH: incomplete, and no context to continue it: ...". Each is
// named by nameOf (given its DOS path) when there is one, by its host path otherwise.
std::vector<std::string> OrphanMessages(
    std::string_view drive, std::string_view dir,
    const std::function<std::string(const std::string&)>& nameOf = {});
