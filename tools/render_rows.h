// One image in bands of rows: each band computed into a part file of its own (anywhere, at once
// or in turn), then the parts joined into the image file one process would have written.
//
// A part file: the image's start header (160 bytes, statistics zero), the band's first row and
// its number of rows (u32 each), a completion mark (u32, 1 when the band is whole), the band's
// statistics (u16 least, u16 most, u32 total), then the band's rows of 16-bit counts, appended
// as they are computed. A stopped or killed band continues after its last whole row.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compute/job.h"

struct RowBand {
    unsigned index = 0, count = 1;  // band I of N
    unsigned first = 0, rows = 0;   // its rows of the image
};
// Band I of N of an image `height` high: rows I*height/N up to (I+1)*height/N.
RowBand BandOf(unsigned index, unsigned count, unsigned height);

inline constexpr std::size_t kPartHeaderSize = ImageHeader::kSize + 20;

struct BandOutcome {
    enum class Status {
        kComputed,  // computed now (continued, if part of it was there)
        kComplete,  // already whole: kept
        kStopped,   // the stop flag was set; the rows so far are kept
        kBusy,      // another process is computing it
        kOther,     // the file there is another image's or band's: kept
        kFailed,    // osError says why
    };
    Status status = Status::kFailed;
    unsigned resumedAt = 0;  // rows found when it began
    int osError = 0;
};

// Computes band `band` of the job (which has its start values) into the part file at partPath
// (a host path). Each row's point is reached by exactly the additions the whole computation
// makes, and each count is the job's. With replace, a part of another image is computed anew.
BandOutcome ComputeBand(const ComputeJob& job, const RowBand& band, const std::string& partPath,
                        unsigned threads, const std::atomic<bool>* stop, bool replace);

struct JoinOutcome {
    bool ok = false;
    std::string problem;  // what is missing or does not fit, with the part's path
    int osError = 0;
};
// The image file one process writes for the job, at imagePath (a host path, replaced whole), from
// the count parts at partPath(0..count-1).
JoinOutcome JoinBands(const ComputeJob& job, unsigned count,
                      const std::function<std::string(unsigned)>& partPath,
                      const std::string& imagePath);
