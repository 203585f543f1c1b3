// Deep zoom: regions past what 80-bit numbers resolve. One reference orbit in MPFR, every pixel an
// 80-bit perturbation of it with a rigorous bound of its error; a pixel the bound cannot decide is
// recomputed directly in MPFR, so that every count is the direct iteration's. See compute/deep.md.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Decimal texts of any length (at least 2,000 significant digits), as description files hold them.
struct DeepRegion {
    std::string minX, minY, maxX, maxY;
};

struct DeepRequest {
    DeepRegion region;               // already fitted (see FitDeepRegion)
    unsigned width = 0, height = 0;  // up to 65535 x 32768
    std::uint16_t limit = 0;         // depth, >= 1
    bool squareCutoff = false;       // |x| > 2 or |y| > 2 instead of |z|^2 > 4
};

// Widens the region about its centre to the image's aspect (square pixels, same centre and area,
// as the 80-bit fit does it), doubling it for zoomOut, in enough precision; texts out. Texts that
// are no number come back unchanged.
DeepRegion FitDeepRegion(const DeepRegion& region, unsigned width, unsigned height, bool zoomOut);

// Precision in bits the deep mode uses for this request (reference, grid, direct recomputation):
// the bits that tell the coordinates' magnitude from the pixel spacing, plus a wide margin. 0 when
// the texts are no numbers or the region has no extent.
unsigned DeepPrecisionBits(const DeepRequest& request);

struct DeepStats {
    std::uint64_t pixels = 0, iterations = 0, iterationsSkipped = 0, references = 0, recomputed = 0;
    // Pixels shown to stay inside (a cycle that attracts them), counted as the depth at once.
    std::uint64_t interior = 0;
    // Bilinear blocks taken (each skipping 2 or more steps, counted in iterationsSkipped).
    std::uint64_t blocks = 0;
};

class DeepImage {
  public:
    // Parses and checks the request (texts that are no number, an empty or inverted region, a
    // pixel spacing the mode does not handle); nullopt with the reason in *problem.
    static std::optional<DeepImage> Create(const DeepRequest& request, std::string* problem);

    DeepImage(DeepImage&&) noexcept;
    DeepImage& operator=(DeepImage&&) noexcept;
    ~DeepImage();

    // The counts of pixels firstColumn .. firstColumn + n - 1 of one row, on `threads` threads
    // (the caller's thread included), every count certified (or recomputed directly). Thread-safe
    // for calls on different rows. Pixel (col, row) is at minX + col*(maxX-minX)/width,
    // maxY - row*(maxY-minY)/height, computed in the reference's precision.
    void Counts(unsigned row, unsigned firstColumn, unsigned n, std::uint16_t* counts,
                unsigned threads) const;
    // The counts of whole rows firstRow .. firstRow + rows - 1, row by row: as Counts gives
    // them, with the threads kept busy across the rows.
    void CountsOfRows(unsigned firstRow, unsigned rows, std::uint16_t* counts,
                      unsigned threads) const;
    // The direct MPFR count of one pixel (for --verify and uncertified pixels).
    std::uint16_t DirectCount(unsigned column, unsigned row) const;
    DeepStats Stats() const;
    // Pixels whose count was recomputed directly so far (for --verify), as (column, row), row by
    // row from the top, each row from the left.
    std::vector<std::pair<unsigned, unsigned>> Recomputed() const;
    // The precision of the reference, the grid and the direct recomputation.
    unsigned PrecisionBits() const;

  private:
    struct Impl;
    explicit DeepImage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// A point as decimal texts.
struct DeepPoint {
    std::string x, y;
};

// The lowest period p (1 .. maxPeriod) of a cycle whose nucleus the disc of `radius` about
// `centre` contains, as the kernel detects it: the first p at which the p-th iterate of the whole
// disc may contain 0. 0 when none up to maxPeriod (or the texts are no numbers).
unsigned FindPeriod(const DeepPoint& centre, const std::string& radius, unsigned maxPeriod);

struct DeepNucleus {
    DeepPoint nucleus;
    std::string size;  // the minibrot's size estimate (about its width, as a decimal text)
    unsigned period = 0;
};
// Newton's method in MPFR at `bits` for the root of the period-p iterate of 0 near `start`: the
// nucleus of a minibrot of that period and its size. nullopt when Newton does not settle.
std::optional<DeepNucleus> FindNucleus(const DeepPoint& start, unsigned period, unsigned bits);

// Frame k of a zoom of `frames` frames from `first` to `last` (both fitted, frames >= 2): the
// width changes geometrically and the one point that keeps its place in the picture stays, as
// the 80-bit zoom moves. Frame 0 is `first`, frame frames-1 `last`, as given.
DeepRegion DeepZoomRegion(const DeepRegion& first, const DeepRegion& last, unsigned k,
                          unsigned frames);
