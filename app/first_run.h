// A fresh user has images at once: the default image directory, when it does not exist yet, is
// made with MAIN.ZIM, MAIN.CLR and DEFAULT.CLR from the seed images built with the program.
#pragma once

#include <string>

// Where the seed images are: "seed" beside the program, or ../share/zelto/seed when installed.
std::string SeedDirectory();
// Does nothing when the image directory exists or no seed is found. Returns true when it made
// the directory.
bool InstallFirstRunImages();
