/*
 * Serves a job's pixel counts from a deep image, a block of rows at a time, and does the
 * high-precision arithmetic on corners around it. Coordinates travel between functions as decimal
 * texts; they are parsed into MPFR numbers wide enough for their digits and written back as texts,
 * while the job itself holds only their 80-bit rounding. DeepCornersFor decides whether a set-up
 * goes deep and yields the corners, from which Create can build the kernel. Count then works best
 * when asked in the job's pixel order, because its buffer holds just the block computed last.
 */
#include "compute/mp_kernel.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "compute/deep_mpfr.h"

#include "compute/job.h"

namespace {

DeepRegion RegionOf(const FullCoordinates& c) {
    return DeepRegion{c.minX, c.minY, c.maxX, c.maxY};
}

}  // namespace

std::unique_ptr<MultiPrecisionKernel> MultiPrecisionKernel::Create(const FullCoordinates& corners,
                                                                   const ComputeJob& job,
                                                                   unsigned threads,
                                                                   std::string* problem) {
    DeepRequest request;
    request.region = RegionOf(corners);
    request.width = job.width;
    request.height = job.height;
    request.limit = job.header.limit;
    request.squareCutoff = job.squareCutoff != 0;
    std::optional<DeepImage> image = DeepImage::Create(request, problem);
    if (!image)
        return nullptr;
    // The constructor is private, out of std::make_unique's reach, so the kernel is built with new
    // and owned at once.
    return std::unique_ptr<MultiPrecisionKernel>(
        new MultiPrecisionKernel(std::move(*image), threads));
}

MultiPrecisionKernel::MultiPrecisionKernel(DeepImage image, unsigned threads)
    : m_image(std::move(image)), m_threads(threads) {}

// Answers from the buffer while the pixel lies in it, else computes a new block first. A job 640
// wide resumed at row 13, column 100 gets the 540 counts left in row 13; row 14 then starts a
// block of rows 14 and 15.
std::uint16_t MultiPrecisionKernel::Count(const ComputeJob& j) {
    // The pixel's index in the buffer. The arithmetic is unsigned, so it means something only for
    // a pixel not before (m_row, m_first).
    const auto at = [&]() -> std::size_t {
        return std::size_t{j.row - m_row} * m_width + j.column - m_first;
    };
    // The row and column tests must come before at(), which would wrap around for a pixel ahead of
    // the buffer's start. Another width discards the buffer too, since its rows were laid out with
    // the old one.
    if (!m_have || j.width != m_width || j.row < m_row || j.row > m_lastRow ||
        (j.row == m_row && j.column < m_first) || at() >= m_counts.size()) {
        // The rest of the block of 8 rows in one call, so that every thread has a share of it;
        // a row begun (a resumed job) first on its own.
        m_width = j.width;
        m_row = j.row;
        m_first = j.column;
        if (j.column != 0) {
            m_lastRow = j.row;
            m_counts.assign(j.width - j.column, 0);
            m_image->Counts(j.row, j.column, j.width - j.column, m_counts.data(), m_threads);
        } else {
            // Up to the next multiple of 8 or the image's end: from row 13 that is 8 - 5 = 3 rows,
            // 13 to 15, and the next block starts aligned at 16.
            const unsigned rows =
                std::min<unsigned>(8 - j.row % 8, static_cast<unsigned>(j.height - j.row));
            m_lastRow = j.row + rows - 1;
            m_counts.assign(std::size_t{rows} * j.width, 0);
            m_image->CountsOfRows(j.row, rows, m_counts.data(), m_threads);
        }
        m_have = true;
    }
    return m_counts[at()];
}

// Asks for one pixel on one thread into a local, so the block Count is serving stays valid. Row
// and column name the pixel; the 80-bit point is ignored, as it may be too coarse for a deep
// region.
std::uint16_t MultiPrecisionKernel::Probe(const ComputeJob&, unsigned row, unsigned column,
                                          long double, long double) {
    std::uint16_t count = 0;
    m_image->Counts(row, column, 1, &count, 1);
    return count;
}

FullCoordinates FitFullCoordinates(const ComputeSetup& setup, unsigned width, unsigned height,
                                   bool zoomOut) {
    const DeepRegion given{TrimBlanks(setup.minXCoord), TrimBlanks(setup.minYCoord),
                           TrimBlanks(setup.maxXCoord), TrimBlanks(setup.maxYCoord)};
    const DeepRegion fitted = FitDeepRegion(given, width, height, zoomOut);
    return FullCoordinates{fitted.minX, fitted.minY, fitted.maxX, fitted.maxY};
}

// Both early returns come before ApplyDeepCorners, so the job changes only when corners are
// returned. With deepBox set neither test is made.
std::optional<FullCoordinates> DeepCornersFor(const ComputeSetup& setup, ComputeJob& j) {
    if (!setup.deepBox && PixelsApart(j))
        return std::nullopt;
    const FullCoordinates corners = FitFullCoordinates(setup, j.width, j.height, j.zoomOut != 0);
    // A region without extent is one point in any precision: it collapses to its centre as the
    // design's fit makes it, in 80 bits.
    if (!setup.deepBox && !HasExtent(corners, j))
        return std::nullopt;
    ApplyDeepCorners(j, corners);
    return corners;
}

long double WidthRatio(const FullCoordinates& first, const FullCoordinates& last) {
    // The precision grows with the longest text because the ends of a deep region may differ only
    // in their last digits, which the subtraction has to keep. Widths of 3 and 0.75 give 0.25; an
    // unreadable text or a first region without width gives 0.
    mpfr_prec_t bits = 128;
    for (const FullCoordinates* c : {&first, &last}) {
        for (const std::string* t : {&c->minX, &c->maxX})
            bits = std::max(bits, deep::TextBits(*t));
    }
    deep::Real a0(bits), a1(bits), b0(bits), b1(bits);
    if (!deep::ParseReal(first.minX, a0) || !deep::ParseReal(first.maxX, a1) ||
        !deep::ParseReal(last.minX, b0) || !deep::ParseReal(last.maxX, b1))
        return 0.0L;
    mpfr_sub(a1.get(), a1.get(), a0.get(), MPFR_RNDN);
    mpfr_sub(b1.get(), b1.get(), b0.get(), MPFR_RNDN);
    if (mpfr_zero_p(a1.get()))
        return 0.0L;
    mpfr_div(b1.get(), b1.get(), a1.get(), MPFR_RNDN);
    return mpfr_get_ld(b1.get(), MPFR_RNDN);
}

namespace {

mpfr_prec_t BitsOf(std::initializer_list<const std::string*> texts) {
    mpfr_prec_t bits = 128;
    for (const std::string* t : texts)
        bits = std::max(bits, deep::TextBits(*t));
    // 64 bits beyond what the texts need absorb the rounding of the steps that follow: texts
    // needing 200 bits are worked in 264.
    return bits + 64;
}

// A decimal text with every digit the number's precision holds.
std::string TextOf(const deep::Real& v) {
    char* s = nullptr;
    // 0.30103 is the decimal logarithm of 2, the digits one bit is worth. 192 bits give 57 + 2 =
    // 59 digits after the point.
    const int digits = static_cast<int>(mpfr_get_prec(v.get()) * 0.30103) + 2;
    if (mpfr_asprintf(&s, "%.*Re", digits, v.get()) < 0 || !s)
        return "0";
    std::string out(s);
    // MPFR allocated this text, so MPFR's own function must release it.
    mpfr_free_str(s);
    return out;
}

}  // namespace

DeepPoint DeepPointAt(const FullCoordinates& c, unsigned width, unsigned height, long column,
                      long row) {
    const mpfr_prec_t bits = BitsOf({&c.minX, &c.minY, &c.maxX, &c.maxY});
    deep::Real x0(bits), x1(bits), y0(bits), y1(bits);
    deep::ParseReal(c.minX, x0);
    deep::ParseReal(c.maxX, x1);
    deep::ParseReal(c.minY, y0);
    deep::ParseReal(c.maxY, y1);
    // x1 turns from maxX into the point in place. From -2 to 1 over 300 pixels, column 100 gives
    // -2 + 3 * 100 / 300 = -1. The column is signed, so a negative one lands left of minX.
    mpfr_sub(x1.get(), x1.get(), x0.get(), MPFR_RNDN);
    mpfr_mul_si(x1.get(), x1.get(), column, MPFR_RNDN);
    mpfr_div_ui(x1.get(), x1.get(), width, MPFR_RNDN);
    mpfr_add(x1.get(), x1.get(), x0.get(), MPFR_RNDN);
    // maxY is set aside because y1 becomes the region's height next. Rows count down from it: from
    // -1 to 1 over 200 rows, row 50 gives 1 - 2 * 50 / 200 = 0.5.
    deep::Real top = y1;
    mpfr_sub(y1.get(), y1.get(), y0.get(), MPFR_RNDN);
    mpfr_mul_si(y1.get(), y1.get(), row, MPFR_RNDN);
    mpfr_div_ui(y1.get(), y1.get(), height, MPFR_RNDN);
    mpfr_sub(top.get(), top.get(), y1.get(), MPFR_RNDN);
    return {TextOf(x1), TextOf(top)};
}

std::string DeepSpan(const FullCoordinates& c, unsigned width, long columns) {
    const mpfr_prec_t bits = BitsOf({&c.minX, &c.maxX});
    deep::Real x0(bits), x1(bits);
    deep::ParseReal(c.minX, x0);
    deep::ParseReal(c.maxX, x1);
    mpfr_sub(x1.get(), x1.get(), x0.get(), MPFR_RNDN);
    mpfr_mul_si(x1.get(), x1.get(), columns, MPFR_RNDN);
    mpfr_div_ui(x1.get(), x1.get(), width, MPFR_RNDN);
    // The span is a distance: -50 columns of a region 3 wide over 300 pixels give 0.5, just as 50
    // do.
    mpfr_abs(x1.get(), x1.get(), MPFR_RNDN);
    return TextOf(x1);
}

std::optional<FullCoordinates> MinibrotRegion(const DeepPoint& centre, const std::string& radius,
                                              unsigned maxPeriod, unsigned width, unsigned height,
                                              std::string* problem) {
    const unsigned period = FindPeriod(centre, radius, maxPeriod);
    if (period == 0) {
        *problem =
            "no minibrot of period up to " + std::to_string(maxPeriod) + " lies near the centre";
        return std::nullopt;
    }
    // More digits in the centre or radius text give the nucleus search and the corners more bits.
    const mpfr_prec_t bits = BitsOf({&centre.x, &centre.y, &radius});
    const std::optional<DeepNucleus> n = FindNucleus(centre, period, static_cast<unsigned>(bits));
    if (!n) {
        *problem = "Newton's method finds no nucleus of period " + std::to_string(period);
        return std::nullopt;
    }
    deep::Real x(bits), y(bits), hw(bits), hh(bits), t(bits);
    if (!deep::ParseReal(n->nucleus.x, x) || !deep::ParseReal(n->nucleus.y, y) ||
        !deep::ParseReal(n->size, hw) || mpfr_sgn(hw.get()) <= 0) {
        *problem = "the minibrot of period " + std::to_string(period) + " has no size";
        return std::nullopt;
    }
    mpfr_abs(hw.get(), hw.get(), MPFR_RNDN);
    // hw is half the region's width, and hh follows from the image's aspect. A size of 2 on 600 by
    // 400 pixels gives hw = 3 and hh = 3 * 400 / 600 = 2.
    mpfr_mul_d(hw.get(), hw.get(), 1.5, MPFR_RNDN);
    mpfr_mul_ui(hh.get(), hw.get(), height, MPFR_RNDN);
    mpfr_div_ui(hh.get(), hh.get(), width, MPFR_RNDN);
    FullCoordinates c;
    mpfr_sub(t.get(), x.get(), hw.get(), MPFR_RNDN);
    c.minX = TextOf(t);
    mpfr_add(t.get(), x.get(), hw.get(), MPFR_RNDN);
    c.maxX = TextOf(t);
    mpfr_sub(t.get(), y.get(), hh.get(), MPFR_RNDN);
    c.minY = TextOf(t);
    mpfr_add(t.get(), y.get(), hh.get(), MPFR_RNDN);
    c.maxY = TextOf(t);
    return c;
}

bool HasExtent(const FullCoordinates& corners, const ComputeJob& job) {
    return DeepPrecisionBits(DeepRequest{RegionOf(corners), job.width, job.height, job.header.limit,
                                         job.squareCutoff != 0}) != 0;
}

// The job keeps only rounded corners, so a caller that computes in deep mode must hold on to the
// full texts.
void ApplyDeepCorners(ComputeJob& job, const FullCoordinates& c) {
    job.minX = RoundedCoordinate(c.minX);
    job.minY = RoundedCoordinate(c.minY);
    job.maxX = RoundedCoordinate(c.maxX);
    job.maxY = RoundedCoordinate(c.maxY);
    FormatCoordinate(job.header.minXText, job.minX);
    FormatCoordinate(job.header.minYText, job.minY);
    FormatCoordinate(job.header.maxXText, job.maxX);
    FormatCoordinate(job.header.maxYText, job.maxY);
    // Must come last: the first point and the steps are derived from the bounds just written.
    SetStartValues(job);
}
