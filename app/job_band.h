// Where rows of the shown computation lie in the window's client area, for repainting them as
// the job writes them.
#pragma once

#include "platform/gui/types.h"

struct ClientArea {
    int width = 0;
    int height = 0;
    int scrollOffsetY = 0;  // used only when the image is taller than the client area
};

// The image is centred when it fits, otherwise scrolled. Rows firstRow .. firstRow + rows - 1,
// clipped to the client area; empty when none of them shows.
platform::Rect BandRect(const ClientArea& area, unsigned imageHeight, unsigned firstRow,
                        unsigned rows);
