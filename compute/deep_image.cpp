#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <thread>

#include "compute/deep.h"
#include "compute/deep_mpfr.h"

using deep::Real;

namespace {

constexpr unsigned kMaxWidth = 65535, kMaxHeight = 32768;
constexpr long kSmallestSpacingExp = -16000;

using Ld = long double;
// The unit roundoff of long double (64-bit significand, rounding to nearest).
constexpr Ld kU = 0x1p-64L;
// Every bound is carried up by this factor each step: far more than the rounding of the bound's
// own few operations, so the computed bound stays above the true one over 65535 steps.
constexpr Ld kUp = 1.0L + 0x1p-40L;
// Covers an underflow in any operation of a step (the smallest subnormal is 2^-16445); a normal
// number itself, since sums with subnormals are slow on the x87.
constexpr Ld kTiny = 0x1p-16300L;
// Margin of the escape test's comparisons against their own rounding.
constexpr Ld kCmpUp = 1.0L + 0x1p-56L, kCmpDown = 1.0L - 0x1p-56L;
// A pixel's bound past this cannot decide any bailout test any more: it is recomputed at once.
constexpr Ld kHopeless = 0x1p-8L;
// Rebasing takes z for the perturbation where |z|^2 < |delta|^2 times this.
constexpr Ld kRebaseSlack = 1.0L + 0x1p-8L;
// The interior test looks for cycles over up to this many rebases, with balls this many times
// the distance between the rebase points.
constexpr unsigned kCycleLags = 4;
constexpr Ld kBallScale[3] = {16, 4, 64};
// The start's linear series is used while its error bound stays below this fraction of
// |B| times the pixel spacing.
constexpr Ld kSeriesTolerance = 0x1p-32L;

inline Ld Norm1(Ld x, Ld y) {
    return std::fabs(x) + std::fabs(y);
}

// An upper bound of |x + iy|. Error bounds use the 1-norm for roundings, which is above the
// Euclidean norm, but the factor a bound grows by each step must be the true |2z|: the 1-norm's
// excess of up to sqrt(2) a step would compound over an orbit's length.
inline Ld Abs(Ld x, Ld y) {
    const Ld s = x * x + y * y;
    return std::sqrt(s) * (1 + 0x1p-60L) + kTiny;
}

// The reference orbit Z_0 = 0, Z_1, ... as long double, with eta, a bound of each value's
// rounding to long double (1-norm).
struct Orbit {
    std::vector<Ld> x, y, eta;
    std::size_t Last() const { return x.size() - 1; }
};

// The linear series of the start: delta_k = B_k * dc + r_k for every pixel, with err[k] a bound
// of the whole error of B'_k * dc (computed in long double) against the true delta_k for any
// |dc|_1 up to the image's largest, and the steps up to `skip` shown not to escape for any pixel.
struct Series {
    std::vector<Ld> bx, by, err;
    std::size_t skip = 0;
};

}  // namespace

struct DeepImage::Impl {
    DeepRequest request;
    mpfr_prec_t bits;
    Real minX, maxY, dx, dy;
    mutable std::atomic<std::uint64_t> pixels{0}, iterations{0}, skipped{0}, recomputedCount{0},
        interior{0};
    std::uint64_t references = 0;
    mutable std::mutex recomputedMutex;
    mutable std::vector<std::pair<unsigned, unsigned>> recomputed;

    Real refX, refY;  // the reference's point
    Orbit orbit;
    Series series;

    Impl(const DeepRequest& r, mpfr_prec_t b)
        : request(r), bits(b), minX(b), maxY(b), dx(b), dy(b), refX(b), refY(b) {}

    // The reference orbit at refX, refY, up to the depth or the first value outside the
    // bailout circle (kept: a pixel may follow it one step further).
    void BuildOrbit() {
        Real x(bits), y(bits), x2(bits), y2(bits), t(bits);
        mpfr_set_ui(x.get(), 0, MPFR_RNDN);
        mpfr_set_ui(y.get(), 0, MPFR_RNDN);
        orbit = Orbit{};
        orbit.x.push_back(0);
        orbit.y.push_back(0);
        orbit.eta.push_back(0);
        for (unsigned k = 1; k <= request.limit; ++k) {
            mpfr_sqr(x2.get(), x.get(), MPFR_RNDN);
            mpfr_sqr(y2.get(), y.get(), MPFR_RNDN);
            mpfr_mul(t.get(), x.get(), y.get(), MPFR_RNDN);
            mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDN);
            mpfr_add(y.get(), t.get(), refY.get(), MPFR_RNDN);
            mpfr_sub(x.get(), x2.get(), y2.get(), MPFR_RNDN);
            mpfr_add(x.get(), x.get(), refX.get(), MPFR_RNDN);
            const Ld zx = mpfr_get_ld(x.get(), MPFR_RNDN), zy = mpfr_get_ld(y.get(), MPFR_RNDN);
            orbit.x.push_back(zx);
            orbit.y.push_back(zy);
            orbit.eta.push_back(kU * Norm1(zx, zy) + kTiny);
            if (!(zx * zx + zy * zy <= 16.0L))
                break;
        }
    }

    // Whether every point within `radius` (1-norm) of the computed value (x, y) is inside the
    // bailout region.
    bool SurelyInside(Ld x, Ld y, Ld radius) const {
        if (!(radius < 2.0L))
            return false;
        if (request.squareCutoff)
            return std::fabs(x) * kCmpUp < (2.0L - radius) * kCmpDown &&
                   std::fabs(y) * kCmpUp < (2.0L - radius) * kCmpDown;
        const Ld lo = 2.0L - radius;
        return (x * x + y * y) * kCmpUp < lo * lo * kCmpDown;
    }

    void BuildSeries(Ld dcMax, Ld spacing) {
        const std::size_t last = std::min<std::size_t>(orbit.Last(), request.limit - 1u);
        series = Series{};
        Ld bx = 0, by = 0, beta = 0, rho = 0;
        series.bx.push_back(0);
        series.by.push_back(0);
        series.err.push_back(0);
        for (std::size_t k = 0; k < last; ++k) {
            const Ld zx = orbit.x[k], zy = orbit.y[k], eta = orbit.eta[k];
            const Ld zn = Abs(zx, zy) + eta;
            const Ld bn = Abs(bx, by);
            // rho: the quadratic terms the series leaves out; beta: B's own rounding.
            const Ld lin = (bn + beta) * dcMax + rho;
            rho = (2 * zn * rho + lin * lin + kTiny) * kUp;
            beta = (2 * zn * beta + 2 * eta * bn + 5 * kU * (2 * Norm1(zx, zy) * bn + 1) + kTiny) *
                   kUp;
            const Ld nbx = 2 * (zx * bx - zy * by) + 1, nby = 2 * (zx * by + zy * bx);
            bx = nbx;
            by = nby;
            const Ld nbn = Abs(bx, by);
            const Ld err = ((beta + 4 * kU * nbn) * dcMax + rho + kTiny) * kUp;
            // Every pixel's z_{k+1} is within |B|dc + err + eta of Z_{k+1}: inside the bailout?
            if (!SurelyInside(orbit.x[k + 1], orbit.y[k + 1],
                              nbn * dcMax + err + orbit.eta[k + 1]) ||
                !(err <= kSeriesTolerance * nbn * spacing))
                break;
            series.bx.push_back(bx);
            series.by.push_back(by);
            series.err.push_back(err);
        }
        series.skip = series.bx.size() - 1;
    }

    enum class Verdict { kCount, kInterior, kUndecided };

    // The perturbation of one pixel with dc = c - reference: its count in *count, or kUndecided
    // where the error bound cannot decide a bailout test.
    //
    // Interior: each rebase puts z_j in long double with its full relative precision (it is
    // near 0). From there a ball D of radius R about z_j is carried along (the same bound as the
    // pixel's error, for any point of D). When at the next rebase, q steps on, the ball lies
    // inside D and no ball on the way reached the bailout, f^q maps D into itself: the orbit
    // stays in those balls for ever and the count is the depth.
    Verdict Perturb(Ld dcx, Ld dcy, std::uint16_t* count, std::uint64_t* iters,
                    std::uint64_t* skippedIters) const {
        const unsigned limit = request.limit;
        const std::size_t last = orbit.Last();
        // The error of dc itself: its rounding to long double, and its MPFR difference.
        const Ld dcn = Norm1(dcx, dcy);
        const Ld k0 = 7 * kU * dcn + kTiny;
        std::size_t m = std::min<std::size_t>(series.skip, limit - 1u);
        Ld px = series.bx[m] * dcx - series.by[m] * dcy;
        Ld py = series.bx[m] * dcy + series.by[m] * dcx;
        Ld e = m ? (series.err[m] + 4 * kU * Norm1(series.bx[m], series.by[m]) * dcn) * kUp : 0;
        *skippedIters += m;
        std::uint64_t n = 0;
        // The interior test's ball (its centre, first radius, current radius) and the last
        // rebase points, the latest first.
        bool trial = false;
        Ld ballX = 0, ballY = 0, ballR = 0, r = 0;
        unsigned rebasesLeft = 0, trials = 0, seen = 0;
        Ld seenX[kCycleLags] = {}, seenY[kCycleLags] = {};
        for (unsigned k = static_cast<unsigned>(m) + 1; k < limit; ++k) {
            Ld zx = orbit.x[m], zy = orbit.y[m];
            // Rebase where z is no larger than its perturbation (a little larger included: at
            // a periodic reference's return near 0, z and delta are about equal, and rebasing
            // there gives the interior test its cycle).
            if (m == last || (m && (zx + px) * (zx + px) + (zy + py) * (zy + py) <
                                       (px * px + py * py) * kRebaseSlack)) {
                // Rebase: z itself becomes the perturbation of Z_0 = 0. Its error is the old
                // one, the reference's rounding and the sum's.
                const Ld sx = zx + px, sy = zy + py;
                const Ld added = orbit.eta[m] + 2 * kU * Norm1(sx, sy);
                e = (e + added) * kUp;
                if (trial) {
                    r = (r + added) * kUp;
                    const Ld moved = Abs(sx - ballX, sy - ballY) * (1 + 4 * kU);
                    if (moved + r <= ballR * kCmpDown) {
                        *count = static_cast<std::uint16_t>(limit);
                        *iters += n;
                        return Verdict::kInterior;
                    }
                    trial = --rebasesLeft > 0;
                }
                if (!trial && seen > 0) {
                    // The earlier rebase point nearest this one gives the likely cycle (a
                    // bulb's cycle returns near 0 only every second or third time); the ball's
                    // size against that distance varies from trial to trial.
                    unsigned lag = 0;
                    Ld nearest = Abs(sx - seenX[0], sy - seenY[0]);
                    for (unsigned i = 1; i < seen; ++i) {
                        const Ld d = Abs(sx - seenX[i], sy - seenY[i]);
                        if (d < nearest) {
                            nearest = d;
                            lag = i;
                        }
                    }
                    ballR = (kBallScale[trials++ % 3] * nearest + 2 * e) * kUp;
                    r = ballR;
                    ballX = sx;
                    ballY = sy;
                    rebasesLeft = lag + 1;
                    trial = true;
                }
                for (unsigned i = std::min(seen, kCycleLags - 1); i > 0; --i) {
                    seenX[i] = seenX[i - 1];
                    seenY[i] = seenY[i - 1];
                }
                seenX[0] = sx;
                seenY[0] = sy;
                seen = std::min(seen + 1, kCycleLags);
                px = sx;
                py = sy;
                m = 0;
                zx = zy = 0;
            }
            const Ld eta = orbit.eta[m];
            const Ld zn = Abs(zx + px, zy + py) * (1 + 4 * kU) + eta;
            const Ld tx = 2 * zx + px, ty = 2 * zy + py;
            const Ld dn = Norm1(px, py);
            const Ld ndx = tx * px - ty * py + dcx, ndy = tx * py + ty * px + dcy;
            const Ld rounding = 2 * eta * dn + 5 * kU * Norm1(tx, ty) * dn + k0;
            e = (2 * zn * e + e * e + rounding) * kUp;
            px = ndx;
            py = ndy;
            ++m;
            ++n;
            const Ld x = orbit.x[m] + px, y = orbit.y[m] + py;
            const Ld around = orbit.eta[m] + 2 * kU * Norm1(x, y);
            const Ld radius = e + around;
            if (SurelyOutside(x, y, radius)) {
                *count = static_cast<std::uint16_t>(k);
                *iters += n;
                return Verdict::kCount;
            }
            if (!SurelyInside(x, y, radius) || !(e < kHopeless)) {
                *iters += n;
                return Verdict::kUndecided;
            }
            if (trial) {
                r = (2 * zn * r + r * r + rounding) * kUp;
                trial = SurelyInside(x, y, r + around);
            }
        }
        *count = static_cast<std::uint16_t>(limit);
        *iters += n;
        return Verdict::kCount;
    }

    // Whether every point within `radius` of (x, y) is outside the bailout region.
    bool SurelyOutside(Ld x, Ld y, Ld radius) const {
        const Ld hi = 2.0L + radius;
        if (request.squareCutoff)
            return std::fabs(x) * kCmpDown > hi * kCmpUp || std::fabs(y) * kCmpDown > hi * kCmpUp;
        return (x * x + y * y) * kCmpDown > hi * hi * kCmpUp;
    }

    // The pixel's point, as the grid is defined: minX + col*(maxX-minX)/width and
    // maxY - row*(maxY-minY)/height, each operation rounded to the reference's precision.
    void Point(unsigned column, unsigned row, Real& cx, Real& cy) const {
        mpfr_mul_ui(cx.get(), dx.get(), column, MPFR_RNDN);
        mpfr_div_ui(cx.get(), cx.get(), request.width, MPFR_RNDN);
        mpfr_add(cx.get(), minX.get(), cx.get(), MPFR_RNDN);
        mpfr_mul_ui(cy.get(), dy.get(), row, MPFR_RNDN);
        mpfr_div_ui(cy.get(), cy.get(), request.height, MPFR_RNDN);
        mpfr_sub(cy.get(), maxY.get(), cy.get(), MPFR_RNDN);
    }

    std::uint16_t Direct(const Real& cx, const Real& cy) const {
        Real x(bits), y(bits), x2(bits), y2(bits), t(bits);
        mpfr_set_ui(x.get(), 0, MPFR_RNDN);
        mpfr_set_ui(y.get(), 0, MPFR_RNDN);
        mpfr_set_ui(x2.get(), 0, MPFR_RNDN);
        mpfr_set_ui(y2.get(), 0, MPFR_RNDN);
        const unsigned limit = request.limit;
        for (unsigned k = 1; k < limit; ++k) {
            // z <- z^2 + c from x2 = x^2, y2 = y^2 of the z before.
            mpfr_mul(t.get(), x.get(), y.get(), MPFR_RNDN);
            mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDN);
            mpfr_add(y.get(), t.get(), cy.get(), MPFR_RNDN);
            mpfr_sub(x.get(), x2.get(), y2.get(), MPFR_RNDN);
            mpfr_add(x.get(), x.get(), cx.get(), MPFR_RNDN);
            mpfr_sqr(x2.get(), x.get(), MPFR_RNDN);
            mpfr_sqr(y2.get(), y.get(), MPFR_RNDN);
            bool outside;
            if (request.squareCutoff) {
                outside = mpfr_cmp_ui(x2.get(), 4) > 0 || mpfr_cmp_ui(y2.get(), 4) > 0;
            } else {
                mpfr_add(t.get(), x2.get(), y2.get(), MPFR_RNDN);
                outside = mpfr_cmp_ui(t.get(), 4) > 0;
            }
            if (outside)
                return static_cast<std::uint16_t>(k);
        }
        return request.limit;
    }

    // The reference at the image's centre, its orbit and the start's series.
    void Prepare() {
        Real hx(bits), hy(bits);
        mpfr_div_2ui(hx.get(), dx.get(), 1, MPFR_RNDN);
        mpfr_div_2ui(hy.get(), dy.get(), 1, MPFR_RNDN);
        mpfr_add(refX.get(), minX.get(), hx.get(), MPFR_RNDN);
        mpfr_sub(refY.get(), maxY.get(), hy.get(), MPFR_RNDN);
        BuildOrbit();
        references = 1;
        // The largest |dc| of the image's pixels: half the extent each way, with room for the
        // grid's rounding.
        const Ld dcMax = Abs(mpfr_get_ld(hx.get(), MPFR_RNDU), mpfr_get_ld(hy.get(), MPFR_RNDU)) *
                         (1 + 0x1p-50L);
        const Ld spacing = std::min(mpfr_get_ld(dx.get(), MPFR_RNDD) / request.width,
                                    mpfr_get_ld(dy.get(), MPFR_RNDD) / request.height);
        BuildSeries(dcMax, spacing);
    }

    std::uint16_t DirectAt(unsigned column, unsigned row) const {
        Real cx(bits), cy(bits);
        Point(column, row, cx, cy);
        return Direct(cx, cy);
    }

    std::uint16_t Recompute(unsigned column, unsigned row) const {
        recomputedCount.fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(recomputedMutex);
            recomputed.emplace_back(column, row);
        }
        return DirectAt(column, row);
    }

    std::uint16_t Pixel(unsigned column, unsigned row) const {
        pixels.fetch_add(1, std::memory_order_relaxed);
        Real cx(bits), cy(bits);
        Point(column, row, cx, cy);
        mpfr_sub(cx.get(), cx.get(), refX.get(), MPFR_RNDN);
        mpfr_sub(cy.get(), cy.get(), refY.get(), MPFR_RNDN);
        const Ld dcx = mpfr_get_ld(cx.get(), MPFR_RNDN), dcy = mpfr_get_ld(cy.get(), MPFR_RNDN);
        std::uint16_t count = 0;
        std::uint64_t n = 0, skippedIters = 0;
        const Verdict v = Perturb(dcx, dcy, &count, &n, &skippedIters);
        iterations.fetch_add(n, std::memory_order_relaxed);
        skipped.fetch_add(skippedIters, std::memory_order_relaxed);
        if (v == Verdict::kUndecided)
            return Recompute(column, row);
        if (v == Verdict::kInterior)
            interior.fetch_add(1, std::memory_order_relaxed);
        return count;
    }
};

DeepImage::DeepImage(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
DeepImage::DeepImage(DeepImage&&) noexcept = default;
DeepImage& DeepImage::operator=(DeepImage&&) noexcept = default;
DeepImage::~DeepImage() = default;

std::optional<DeepImage> DeepImage::Create(const DeepRequest& request, std::string* problem) {
    auto fail = [&](const std::string& why) -> std::optional<DeepImage> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (request.width == 0 || request.height == 0 || request.width > kMaxWidth ||
        request.height > kMaxHeight)
        return fail("the image size must be 1 .. 65535 by 1 .. 32768 pixels");
    if (request.limit == 0)
        return fail("the depth must be at least 1");
    const DeepRegion& r = request.region;
    const mpfr_prec_t textBits = std::max({deep::TextBits(r.minX), deep::TextBits(r.minY),
                                           deep::TextBits(r.maxX), deep::TextBits(r.maxY)});
    Real minX(textBits), minY(textBits), maxX(textBits), maxY(textBits);
    struct Field {
        const std::string* text;
        Real* value;
        const char* name;
    } fields[] = {{&r.minX, &minX, "ULX"},
                  {&r.maxY, &maxY, "ULY"},
                  {&r.maxX, &maxX, "LRX"},
                  {&r.minY, &minY, "LRY"}};
    for (const Field& f : fields) {
        if (!deep::ParseReal(*f.text, *f.value))
            return fail(std::string("the coordinate ") + f.name + " \"" + f.text->substr(0, 40) +
                        (f.text->size() > 40 ? "..." : "") + "\" is no number");
    }
    if (mpfr_cmp(maxX.get(), minX.get()) <= 0 || mpfr_cmp(maxY.get(), minY.get()) <= 0)
        return fail(
            "the region is empty or inverted (its upper-left corner must lie left of "
            "and above its lower-right one)");
    const unsigned bits = DeepPrecisionBits(request);
    {
        Real sx(textBits), sy(textBits);
        mpfr_sub(sx.get(), maxX.get(), minX.get(), MPFR_RNDN);
        mpfr_div_ui(sx.get(), sx.get(), request.width, MPFR_RNDN);
        mpfr_sub(sy.get(), maxY.get(), minY.get(), MPFR_RNDN);
        mpfr_div_ui(sy.get(), sy.get(), request.height, MPFR_RNDN);
        if (std::min(mpfr_get_exp(sx.get()), mpfr_get_exp(sy.get())) < kSmallestSpacingExp)
            return fail(
                "the pixel spacing is below 1e-4800, past the reach of the deep mode's "
                "80-bit perturbations");
    }
    if (bits == 0)
        return fail("the region has no extent");
    auto impl = std::make_unique<Impl>(request, bits);
    deep::ParseReal(r.minX, impl->minX);
    deep::ParseReal(r.maxY, impl->maxY);
    Real v(bits);
    deep::ParseReal(r.maxX, v);
    mpfr_sub(impl->dx.get(), v.get(), impl->minX.get(), MPFR_RNDN);
    deep::ParseReal(r.minY, v);
    mpfr_sub(impl->dy.get(), impl->maxY.get(), v.get(), MPFR_RNDN);
    impl->Prepare();
    return DeepImage(std::move(impl));
}

void DeepImage::Counts(unsigned row, unsigned firstColumn, unsigned n, std::uint16_t* counts,
                       unsigned threads) const {
    const Impl& im = *m_impl;
    std::atomic<unsigned> next{0};
    auto work = [&] {
        for (unsigned i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;)
            counts[i] = im.Pixel(firstColumn + i, row);
    };
    const unsigned helpers = std::min(std::max(threads, 1u), std::max(n, 1u)) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (unsigned t = 0; t < helpers; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

std::uint16_t DeepImage::DirectCount(unsigned column, unsigned row) const {
    return m_impl->DirectAt(column, row);
}

DeepStats DeepImage::Stats() const {
    const Impl& im = *m_impl;
    DeepStats s;
    s.pixels = im.pixels.load();
    s.iterations = im.iterations.load();
    s.iterationsSkipped = im.skipped.load();
    s.references = im.references;
    s.recomputed = im.recomputedCount.load();
    s.interior = im.interior.load();
    return s;
}

std::vector<std::pair<unsigned, unsigned>> DeepImage::Recomputed() const {
    std::lock_guard<std::mutex> lock(m_impl->recomputedMutex);
    std::vector<std::pair<unsigned, unsigned>> out = m_impl->recomputed;
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return out;
}

unsigned DeepImage::PrecisionBits() const {
    return static_cast<unsigned>(m_impl->bits);
}
