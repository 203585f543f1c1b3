// The deep kernel behind the job's kernel interface: the image's counts from DeepImage (a
// reference orbit in MPFR, pixels as perturbations of it, every count certified or recomputed
// directly), the rest of a block of rows at a time on all the job's threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compute/coordinates.h"
#include "compute/deep.h"
#include "compute/pixel_kernel.h"
#include "compute/setup.h"

class MultiPrecisionKernel final : public PixelKernel {
  public:
    // The kernel of the job's size, depth and cutoff over the corners; none (and *problem) when
    // deep mode cannot compute them.
    static std::unique_ptr<MultiPrecisionKernel> Create(const FullCoordinates& corners,
                                                        const ComputeJob& job, unsigned threads,
                                                        std::string* problem);

    std::uint16_t Count(const ComputeJob& job) override;
    std::uint16_t Probe(const ComputeJob& job, unsigned row, unsigned column, long double x,
                        long double y) override;

    const DeepImage& Image() const { return *m_image; }

  private:
    MultiPrecisionKernel(DeepImage image, unsigned threads);

    std::optional<DeepImage> m_image;
    unsigned m_threads;
    // Counts from pixel (m_first, m_row) on, row by row to the end of row m_lastRow.
    std::vector<std::uint16_t> m_counts;
    unsigned m_row = 0, m_first = 0, m_lastRow = 0, m_width = 0;
    bool m_have = false;
};

// The region of a set-up as deep mode computes it: its texts fitted to the image's aspect (and
// doubled for zoom out) in the reference's precision.
FullCoordinates FitFullCoordinates(const ComputeSetup& setup, unsigned width, unsigned height,
                                   bool zoomOut);
// The corners a set-up is computed in deep mode from, given its job fitted and with its start
// values: when the set-up asks for deep mode, or when 80-bit numbers cannot tell the pixels
// apart in a region with extent. They are put into the job (ApplyDeepCorners); none, and the job
// unchanged, for an 80-bit computation.
std::optional<FullCoordinates> DeepCornersFor(const ComputeSetup& setup, ComputeJob& fitted);
// The last region's width over the first's, in the corners' precision, rounded.
long double WidthRatio(const FullCoordinates& first, const FullCoordinates& last);

// The point of pixel position (column, row) of an image over the corners, as the window maps its
// pixels: minX + (maxX - minX) * column / width, maxY - (maxY - minY) * row / height, as decimal
// texts in the corners' precision. Positions outside the image are allowed.
DeepPoint DeepPointAt(const FullCoordinates& corners, unsigned width, unsigned height, long column,
                      long row);

// The plane's width of `columns` pixels of such an image: (maxX - minX) * columns / width, as a
// decimal text.
std::string DeepSpan(const FullCoordinates& corners, unsigned width, long columns);

// A region about the nucleus of the minibrot nearest the centre, for an image of that size: the
// lowest period whose nucleus the disc of `radius` holds (up to maxPeriod), Newton's method for
// the nucleus, and three times the minibrot's size across. None (and *problem) when no period or
// no nucleus is found.
std::optional<FullCoordinates> MinibrotRegion(const DeepPoint& centre, const std::string& radius,
                                              unsigned maxPeriod, unsigned width, unsigned height,
                                              std::string* problem);

// Whether the corners enclose any area at the job's size (a region without is one point).
bool HasExtent(const FullCoordinates& corners, const ComputeJob& job);
// Puts deep corners into a converted job: its bounds and header texts their rounding to 80 bits,
// then its start values.
void ApplyDeepCorners(ComputeJob& job, const FullCoordinates& corners);
