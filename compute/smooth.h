// Smooth colouring: a continuous escape value for each pixel, from the same exact orbit its count
// came from, so that colours can pass from one count's to the next without bands.
#pragma once

#include <cstdint>
#include <string>

#include "compute/job.h"
#include "platform/file.h"

// The extension of the smooth values' file beside NAME.ZIM.
inline const std::string kSmoothExt = "ZSM";

// The value of a pixel at (cx, cy) whose count is `count`: for an escaping orbit
// m + 1 - log2(log2 |z_m|), where z_count is the first point outside the bailout region and the
// orbit goes on past it to m, the first step with |z_m| above 2^16 (which makes the value
// continuous where the count steps). It lies near the count: about count - 0.4 to count + 1.
// A count that reached the limit, or an orbit whose escape is not at `count` (a count computed
// otherwise), gives the count itself.
float SmoothValue(long double cx, long double cy, std::uint16_t count, std::uint16_t limit,
                  std::uint16_t squareCutoff);

// The smooth values of a complete image, as a file beside it: a float32 (little-endian) per pixel,
// rows top first, 4 x width x height bytes. `job` has the image's start values (bounds, steps,
// limit, cut-off); the points are reached by the same repeated additions the computation makes.
// Read a row at a time from `image` (open), written a row at a time into a new file renamed over
// smoothPath (a DOS path) at the end. 0 on success, else the system's error.
int WriteSmoothFile(const ComputeJob& job, CImageFile& image, const std::string& smoothPath);

// The same file written a band of rows at a time, so that a caller with other work (the window's
// idle calls) can spread it out. Rows are computed on the threads given, the file renamed over
// smoothPath by Finish; on any failure (the system's error returned) the new file is removed and
// the writer is idle again, as it is after Finish or Abandon.
class SmoothFileWriter {
  public:
    SmoothFileWriter() = default;
    SmoothFileWriter(const SmoothFileWriter&) = delete;
    SmoothFileWriter& operator=(const SmoothFileWriter&) = delete;
    ~SmoothFileWriter() { Abandon(); }

    // `image` (open) stays in use, read from its first row on, until the writer is idle again.
    int Begin(const ComputeJob& job, CImageFile& image, const std::string& smoothPath);
    int Step(unsigned rows, unsigned threads);
    bool Active() const { return m_image != nullptr; }
    bool Done() const { return m_row >= m_job.height; }
    int Finish();
    void Abandon();

  private:
    ComputeJob m_job;
    CImageFile* m_image = nullptr;
    platform::File m_out;
    std::string m_path, m_temp;
    unsigned m_row = 0;
    long double m_cy = 0.0L;
};
