// What a program takes from zelto.ini, read once at its start and handed down as a value: no
// library below the program reads the file itself.
#pragma once

#include "image/paths.h"
#include "workflow/compute_settings.h"

struct ProgramSettings {
    ImageDirectory images;    // [Zelto] imagedrv, imagedirs
    bool smooth = false;      // [Zelto] smooth: the window's Smooth Colors
    ComputeSettings compute;  // [Compute]
};

ProgramSettings ReadProgramSettings(ComputeUse use);
