// A fresh user has images at once: the image directory, when it does not exist yet, is made with
// MAIN.ZIM, MAIN.CLR and DEFAULT.CLR from the seed images built with the program. The window and
// zelto-render both do this on their start.
#pragma once

#include <string>

#include "image/paths.h"

// Where the seed images are: "seed" in the program's data directory (program_files.h).
std::string SeedDirectory();
// Does nothing when the image directory exists or no seed is found. Returns true when it made
// the directory.
bool InstallFirstRunImages(const ImageDirectory& images);
