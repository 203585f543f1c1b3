// The scenes the engine is measured on.
#pragma once

#include <cstdio>
#include <string>

#include "compute/job.h"
#include "compute/setup.h"

// The region's height is not stored: SceneJob derives it from the pixel sides, so that pixels stay
// square.
struct Scene {
    const char* name;
    unsigned width, height, depth;
    long double cx, cy, size;  // centre and width of the region
};

inline const Scene kScenes[] = {
    {"full set 640x480 depth 256", 640, 480, 256, -0.75L, 0.0L, 2.5L},
    {"full set 1280x1024 depth 16384", 1280, 1024, 16384, -0.75L, 0.0L, 2.5L},
    {"boundary zoom 1280x1024 depth 5000", 1280, 1024, 5000, -0.745L, 0.105L, 0.01L},
    {"deep zoom 1024x768 depth 20000", 1024, 768, 20000, -0.743643887037158704752L,
     0.131825904205311970493L, 1e-13L},
    // Cheap rows, many of them: where sharing out must not cost (the window bench leaves it out).
    {"cheap tall 1280x32768 depth 64", 1280, 32768, 64, -0.75L, 0.0L, 2.5L},
};

// Both sides are divided by scale before the region's height is taken from them. For 640x480 and a
// size of 2.5, halfH is 2.5 * 480 / 640 / 2 = 0.9375.
inline ComputeJob SceneJob(const Scene& s, unsigned scale) {
    const unsigned w = s.width / scale, h = s.height / scale;
    const long double halfW = s.size / 2, halfH = s.size * h / w / 2;
    char buf[64];
    ComputeSetup setup;
    setup.newImageName = "SCENE";
    setup.iterationDepth = std::to_string(s.depth);
    setup.horizontalSize = std::to_string(w);
    setup.verticalSize = std::to_string(h);
    // The setup takes its coordinates as text. The deep zoom is 1e-13 wide, so printf's usual six
    // decimals would turn both edges into the same number.
    std::snprintf(buf, sizeof buf, "%.25Lf", s.cx - halfW);
    setup.minXCoord = buf;
    std::snprintf(buf, sizeof buf, "%.25Lf", s.cx + halfW);
    setup.maxXCoord = buf;
    std::snprintf(buf, sizeof buf, "%.25Lf", s.cy - halfH);
    setup.minYCoord = buf;
    std::snprintf(buf, sizeof buf, "%.25Lf", s.cy + halfH);
    setup.maxYCoord = buf;
    setup.computeInBackground = 1;
    ComputeJob job;
    // The next two calls work on the job alone, so the texts must be converted into it first.
    ConvertSetup(setup, job);
    FitToAspect(job);
    SetStartValues(job);
    return job;
}
