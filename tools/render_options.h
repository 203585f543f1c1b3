// The command line of zelto-render: what a run is asked to do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "workflow/zoom.h"

// The most bands an image's rows are split into.
inline constexpr unsigned kMaxBands = 32768;

struct RenderOptions {
    std::string imageDir;  // host directory; empty: the configured image directory
    bool bmp8 = false;
    bool bmp24 = false;
    bool png8 = false;
    bool png24 = false;
    bool png16 = false;  // the counts as 16-bit grey, NAME-16.png
    // Samples per picture pixel across and down (2..8): the image is computed that many times as
    // wide and high, the RGB PNG averages them; 1: none.
    unsigned supersample = 1;
    // NAME.ZSM, the smooth values, and the RGB pictures blended by them.
    bool smooth = false;
    // --rows I/N: only band I of N of the image's rows, into a part file; --join N: the image
    // from its N parts. 0: neither.
    unsigned rowsIndex = 0, rowsCount = 0;
    unsigned joinCount = 0;
    bool resume = false;
    bool overwrite = false;  // an image of another description may be replaced
    bool quiet = false;
    bool deep = false;    // deep mode for every image, also where 80-bit numbers would do
    unsigned verify = 0;  // deep images: pixels checked against the direct computation
    bool verifyGiven = false;
    unsigned threads = 0;                // compute threads; 0: [Compute] threads= or one per core
    std::optional<unsigned> checkpoint;  // seconds between checkpoints; none: [Compute] checkpoint=
    std::vector<std::string> files;      // host paths of description files, in order
    // A zoom (--zoom-frames): files are its first and last descriptions.
    unsigned zoomFrames = 0;
    std::string framePrefix;         // upper-case; empty: from the first image's name
    std::optional<ZoomShard> shard;  // none: the Slurm array task's, else every frame
};

struct ParsedArgs {
    enum class Action { kRun, kHelp, kVersion, kUsageError };
    Action action = Action::kRun;
    RenderOptions options;
    std::string error;  // kUsageError: what was wrong
};

// Arguments without the program name.
ParsedArgs ParseRenderArgs(const std::vector<std::string>& args);
std::string RenderUsage();
std::string RenderVersion();
