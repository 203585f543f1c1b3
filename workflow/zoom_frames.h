// The files of a zoom's frames in a shared image directory: what state a frame is in, so that
// any number of processes, started in any order and again after failures, compute each frame
// once and leave the same files; and the frame's description, written so that a reader never
// sees half of it.
#pragma once

#include <string>
#include <string_view>

#include "compute/setup.h"

enum class FrameState {
    kToCompute,  // no image, or one cut short without a context to continue it
    kComplete,   // the image of exactly this frame, complete
    kStopped,    // this frame's computation stopped; its context continues it
    kBusy,       // another computation holds the image's lock
    kOther,      // an image or context of that name for another region, depth or size
};

// The header the image of a frame's set-up gets: its texts fitted as the job fits them.
ImageHeader FrameHeader(const ComputeSetup& frame);

// What the image directory holds for the frame (newImageName names it). withLock: a lock on the
// image reads as kBusy (off for a caller that holds the lock itself).
FrameState ProbeFrame(std::string_view drive, std::string_view dir, const ComputeSetup& frame,
                      bool withLock = true);

// Writes text to the file a DOS path names through a temporary file of this process renamed
// over it; nothing is written when the file already holds exactly that text. False on failure.
bool WriteFileWhole(std::string_view dosPath, std::string_view text);
