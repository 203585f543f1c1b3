// The data of a computation set-up and the arithmetic that turns it into a job.
#pragma once

#include <string>

#include "compute/job.h"

struct ComputeSetup {
    std::string newImageName;
    std::string initialColoring;
    std::string iterationDepth;
    std::string horizontalSize;
    std::string verticalSize;
    std::string minXCoord;
    std::string minYCoord;
    std::string maxXCoord;
    std::string maxYCoord;
    int computeInBackground = 0;
    int zoomOutBox = 0;
    int squareCutoffBox = 0;
    // Deep mode even where 80-bit numbers would do: the direct computation's counts.
    int deepBox = 0;
};

// Converts the set-up's texts into the job's size, bounds, flags and new header (the header's
// coordinate texts are the set-up's until FitToAspect replaces them). A text that is no number
// leaves the job's previous value; the set-up dialog refuses such texts before this.
void ConvertSetup(const ComputeSetup& setup, ComputeJob& job);

// Widens the job's region about its centre to the image's aspect (square pixels, same area),
// doubles it when zoomOut is set, and writes the bounds into the header as "%21.21Lf".
void FitToAspect(ComputeJob& job);

// A fresh job from the set-up, fitted to its aspect: the bounds and header a computation of it
// starts with.
ComputeJob FittedJob(const ComputeSetup& setup);

// First pixel and the steps: cx = minX, cy = maxY, stepX = (maxX - minX) / width,
// stepY = -(maxY - minY) / height.
void SetStartValues(ComputeJob& job);

// Whether 80-bit numbers still tell neighbouring pixels apart along both axes of a job with its
// start values: each step at least the spacing of the numbers at the axis's largest coordinate.
// Below it a pixel's point moves by one number at most, or not at all, and an 80-bit image would
// come out in blocks: such a region is computed in deep mode.
bool PixelsApart(const ComputeJob& job);

// Name, depth and size of a resumed job, for the next set-up.
void PrefillFromJob(ComputeSetup& setup, const ComputeJob& job);

// "%21.21Lf" into a header coordinate field (cut, never overrun, should a value be huge).
void FormatCoordinate(char* field, long double value);
