#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <tuple>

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
constexpr unsigned kCycleLags = 8;
constexpr Ld kBallScale[] = {16, 4, 64};
constexpr Ld kTrialReach = 0.25L;
// A reference that stays (a point inside a minibrot) settles on an attracting cycle; pixels that
// follow it closely never rebase. Their interior test compares z at reference indices m and
// m + period, for m at the cycle's point nearest 0 (where a small ball contracts most).
constexpr std::size_t kMaxCycle = 4096;
// A bilinear block is used where its error bound is below this fraction of |delta|.
constexpr Ld kBlockTolerance = 0x1p-30L;
// The start's linear series is used while its error bound stays below this fraction of
// |B| times the pixel spacing.
constexpr Ld kSeriesTolerance = 0x1p-32L;

inline Ld Norm1(Ld x, Ld y) {
    return std::fabs(x) + std::fabs(y);
}

// An upper bound of |x + iy|. Error bounds use the 1-norm for roundings, which is above the
// Euclidean norm, but the factor a bound grows by each step must be the true |2z|: the 1-norm's
// excess of up to sqrt(2) a step would compound over an orbit's length.
inline Ld Square(Ld x, Ld y) {
    return x * x + y * y;
}

inline Ld Abs(Ld x, Ld y) {
    const Ld s = x * x + y * y;
    return std::sqrt(s) * (1 + 0x1p-60L) + kTiny;
}

// Puts (x, y) first in a history of the last kCycleLags points, `seen` long, dropping the oldest.
inline void Remember(Ld (&xs)[kCycleLags], Ld (&ys)[kCycleLags], unsigned& seen, Ld x, Ld y) {
    for (unsigned i = std::min(seen, kCycleLags - 1); i > 0; --i) {
        xs[i] = xs[i - 1];
        ys[i] = ys[i - 1];
    }
    xs[0] = x;
    ys[0] = y;
    seen = std::min(seen + 1, kCycleLags);
}

// The reference orbit Z_0 = 0, Z_1, ... as long double, with eta, a bound of each value's
// rounding to long double (1-norm).
struct Orbit {
    std::vector<Ld> x, y, eta;
    // |Z|^2 - 4, |Re Z| - 2 and |Im Z| - 2 from MPFR: small where the reference lingers on the
    // bailout (c = -2 keeps z at 2), and then still exact to their own last bits.
    std::vector<Ld> w, wx, wy;
    std::size_t Last() const { return x.size() - 1; }
};

// The linear series of the start: delta_k = B_k * dc + r_k for every pixel, with err[k] a bound
// of the whole error of B'_k * dc (computed in long double) against the true delta_k for any
// |dc|_1 up to the image's largest, and the steps up to `skip` shown not to escape for any pixel.
// A bilinear block: for every true perturbation delta at reference index m with |delta| <= rho
// <= rhoMax and every pixel's dc, the true perturbation L steps on is within
// alpha rho + beta rho^2 + gamma of A delta + B dc (computed with the long double A, B and dc),
// and every z on the way is inside the bailout region.
struct Block {
    Ld ax = 0, ay = 0, bx = 0, by = 0;
    Ld alpha = 0, beta = 0, gamma = 0, rhoMax = -1;
    Ld aAbs = 0;  // |A|, an upper bound
    Ld Error(Ld rho) const { return (alpha * rho + beta * rho * rho + gamma) * kUp; }
};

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
        interior{0}, blockUses{0};
    std::uint64_t references = 0;
    mutable std::mutex recomputedMutex;
    mutable std::vector<std::pair<unsigned, unsigned>> recomputed;

    Real refX, refY;  // the reference's point
    // dc of pixel (col, row) is ((2 col - width) halfStepX - offsetX, (height - 2 row) halfStepY -
    // offsetY) in long double; gridError bounds how far the MPFR grid's roundings (and the
    // offsets') put c - reference from that.
    Ld halfStepX = 0, halfStepY = 0, gridError = 0;
    Ld offsetX = 0, offsetY = 0;  // the reference less the image's centre

    bool InRegion(const Real& x, const Real& y) const {
        Real t(bits);
        if (mpfr_cmp(x.get(), minX.get()) < 0 || mpfr_cmp(y.get(), maxY.get()) > 0)
            return false;
        mpfr_add(t.get(), minX.get(), dx.get(), MPFR_RNDN);
        if (mpfr_cmp(x.get(), t.get()) > 0)
            return false;
        mpfr_sub(t.get(), maxY.get(), dy.get(), MPFR_RNDN);
        return mpfr_cmp(y.get(), t.get()) >= 0;
    }
    Orbit orbit;
    Series series;
    // blocks[l][j]: the block of 2^l steps from reference index 1 + j 2^l.
    std::vector<std::vector<Block>> blocks;
    Ld widestBlock = 0;  // the largest rhoMax of any block (1-norm up to sqrt 2 above it)
    // The reference's cycle: Z_{m + cyclePeriod} - Z_m from MPFR for m = cyclePhase + j
    // cyclePeriod, in long double, with a bound of its rounding (cyclePeriod 0: no cycle).
    std::size_t cyclePeriod = 0, cyclePhase = 0;
    std::vector<Ld> cycleX, cycleY, cycleEta;

    Impl(const DeepRequest& r, mpfr_prec_t b)
        : request(r), bits(b), minX(b), maxY(b), dx(b), dy(b), refX(b), refY(b) {}

    // One step z <- z^2 + ref of the reference, x2, y2 and t being scratch.
    void StepReference(Real& x, Real& y, Real& x2, Real& y2, Real& t) const {
        mpfr_sqr(x2.get(), x.get(), MPFR_RNDN);
        mpfr_sqr(y2.get(), y.get(), MPFR_RNDN);
        mpfr_mul(t.get(), x.get(), y.get(), MPFR_RNDN);
        mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDN);
        mpfr_add(y.get(), t.get(), refY.get(), MPFR_RNDN);
        mpfr_sub(x.get(), x2.get(), y2.get(), MPFR_RNDN);
        mpfr_add(x.get(), x.get(), refX.get(), MPFR_RNDN);
    }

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
        orbit.w.push_back(-4);
        orbit.wx.push_back(-2);
        orbit.wy.push_back(-2);
        for (unsigned k = 1; k <= request.limit; ++k) {
            StepReference(x, y, x2, y2, t);
            const Ld zx = mpfr_get_ld(x.get(), MPFR_RNDN), zy = mpfr_get_ld(y.get(), MPFR_RNDN);
            orbit.x.push_back(zx);
            orbit.y.push_back(zy);
            orbit.eta.push_back(kU * Norm1(zx, zy) + kTiny);
            mpfr_sqr(x2.get(), x.get(), MPFR_RNDN);
            mpfr_sqr(y2.get(), y.get(), MPFR_RNDN);
            mpfr_add(t.get(), x2.get(), y2.get(), MPFR_RNDN);
            mpfr_sub_ui(t.get(), t.get(), 4, MPFR_RNDN);
            orbit.w.push_back(mpfr_get_ld(t.get(), MPFR_RNDN));
            mpfr_abs(t.get(), x.get(), MPFR_RNDN);
            mpfr_sub_ui(t.get(), t.get(), 2, MPFR_RNDN);
            orbit.wx.push_back(mpfr_get_ld(t.get(), MPFR_RNDN));
            mpfr_abs(t.get(), y.get(), MPFR_RNDN);
            mpfr_sub_ui(t.get(), t.get(), 2, MPFR_RNDN);
            orbit.wy.push_back(mpfr_get_ld(t.get(), MPFR_RNDN));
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

    // Where the reference reaches the depth, the period of the cycle it settles on (the shift
    // at which its last value recurs most closely) and the shifts at the checkpoints, from a
    // second MPFR pass. A wrong period costs only failed tests: each is decided on its own.
    void BuildCycle() {
        cyclePeriod = 0;
        cycleX.clear();
        cycleY.clear();
        cycleEta.clear();
        const std::size_t last = orbit.Last();
        if (last < request.limit || last < 4)
            return;
        std::size_t period = 0;
        Ld best = 0;
        for (std::size_t q = 1; q <= std::min(kMaxCycle, last / 2); ++q) {
            const Ld d =
                Norm1(orbit.x[last] - orbit.x[last - q], orbit.y[last] - orbit.y[last - q]);
            if (!period || d < best) {
                best = d;
                period = q;
            }
        }
        // Not settled: no test would succeed.
        if (!(best < 0x1p-20L) || last < 1 + period)
            return;
        std::size_t phase = last;
        for (std::size_t m = last - period + 1; m < last; ++m) {
            if (Norm1(orbit.x[m], orbit.y[m]) < Norm1(orbit.x[phase], orbit.y[phase]))
                phase = m;
        }
        phase = (phase - 1) % period + 1;
        Real heldX(bits), heldY(bits);
        Real x(bits), y(bits), x2(bits), y2(bits), t(bits);
        mpfr_set_ui(x.get(), 0, MPFR_RNDN);
        mpfr_set_ui(y.get(), 0, MPFR_RNDN);
        for (std::size_t k = 1; k <= last; ++k) {
            StepReference(x, y, x2, y2, t);
            if (k < phase || (k - phase) % period != 0)
                continue;
            if (k > phase) {
                mpfr_sub(t.get(), x.get(), heldX.get(), MPFR_RNDN);
                const Ld shiftX = mpfr_get_ld(t.get(), MPFR_RNDN);
                mpfr_sub(t.get(), y.get(), heldY.get(), MPFR_RNDN);
                const Ld shiftY = mpfr_get_ld(t.get(), MPFR_RNDN);
                cycleX.push_back(shiftX);
                cycleY.push_back(shiftY);
                cycleEta.push_back(kU * Norm1(shiftX, shiftY) + kTiny);
            }
            mpfr_set(heldX.get(), x.get(), MPFR_RNDN);
            mpfr_set(heldY.get(), y.get(), MPFR_RNDN);
        }
        cyclePeriod = cycleX.empty() ? 0 : period;
        cyclePhase = phase;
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

    // The room z_{m} leaves to the bailout for any point within a radius of it.
    Ld Room(std::size_t m) const {
        const Ld x = std::fabs(orbit.x[m]), y = std::fabs(orbit.y[m]);
        const Ld reach = request.squareCutoff ? std::max(x, y) : Abs(x, y);
        return 2.0L * kCmpDown - reach - orbit.eta[m];
    }

    void BuildBlocks(Ld dcMax) {
        blocks.clear();
        const std::size_t last = orbit.Last();
        if (last < 2)
            return;
        // Single steps delta' = 2 Z_m delta + delta^2 + dc: alpha covers Z_m's rounding, beta
        // the square, gamma dc's error. Valid while delta^2 stays below 2^-20 of 2 Z_m delta
        // (so that merged blocks stay nearly linear) and z_{m+1} inside for any such delta.
        const Ld dcError = 9 * kU * dcMax + gridError + kTiny;
        std::vector<Block> level;
        for (std::size_t m = 1; m < last; ++m) {
            Block b;
            b.ax = 2 * orbit.x[m];
            b.ay = 2 * orbit.y[m];
            b.bx = 1;
            b.alpha = 2 * orbit.eta[m];
            b.beta = 1;
            b.gamma = dcError;
            const Ld a = Abs(b.ax, b.ay) + b.alpha;
            const Ld q = Room(m + 1) - dcMax - b.gamma;
            if (q > 0) {
                const Ld reach = (std::sqrt(a * a + 4 * q) - a) / 2 * kCmpDown;
                b.rhoMax = std::min(reach, 0x1p-20L * Abs(b.ax, b.ay));
            }
            level.push_back(b);
        }
        blocks.push_back(std::move(level));
        for (std::size_t l = 1; l < 17; ++l) {
            const std::vector<Block>& below = blocks.back();
            std::vector<Block> merged;
            for (std::size_t j = 0; 2 * j + 1 < below.size(); ++j)
                merged.push_back(Merge(below[2 * j], below[2 * j + 1], dcMax));
            if (merged.empty())
                break;
            blocks.push_back(std::move(merged));
        }
        widestBlock = 0;
        for (std::size_t l = 1; l < blocks.size(); ++l) {
            for (Block& b : blocks[l]) {
                b.aAbs = Abs(b.ax, b.ay);
                widestBlock = std::max(widestBlock, b.rhoMax * 1.5L);
            }
        }
    }

    // The block of `first` then `second`.
    static Block Merge(const Block& p, const Block& q, Ld dcMax) {
        Block r;
        if (!(p.rhoMax > 0) || !(q.rhoMax > 0))
            return r;
        const Ld a1 = Abs(p.ax, p.ay), b1 = Abs(p.bx, p.by);
        const Ld a2 = Abs(q.ax, q.ay);
        // |delta_mid| <= a rho + b for rho <= p.rhoMax.
        const Ld a = (a1 + p.alpha + p.beta * p.rhoMax) * kUp;
        const Ld b = (b1 * dcMax + p.gamma) * kUp;
        if (!(q.rhoMax > b))
            return r;
        r.ax = q.ax * p.ax - q.ay * p.ay;
        r.ay = q.ax * p.ay + q.ay * p.ax;
        r.bx = q.ax * p.bx - q.ay * p.by + q.bx;
        r.by = q.ax * p.by + q.ay * p.bx + q.by;
        const Ld round = 5 * kU;
        r.alpha = (a2 * p.alpha + q.alpha * a + 2 * q.beta * a * b +
                   round * Norm1(q.ax, q.ay) * Norm1(p.ax, p.ay)) *
                  kUp;
        r.beta = (a2 * p.beta + q.beta * a * a) * kUp;
        r.gamma =
            (a2 * p.gamma + q.alpha * b + q.beta * b * b + q.gamma +
             round * (Norm1(q.ax, q.ay) * Norm1(p.bx, p.by) + Norm1(q.bx, q.by)) * dcMax + kTiny) *
            kUp;
        r.rhoMax = std::min(p.rhoMax, (q.rhoMax - b) / a * kCmpDown);
        return r;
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
                    std::uint64_t* skippedIters, std::uint64_t* blocksTaken) const {
        const unsigned limit = request.limit;
        const std::size_t last = orbit.Last();
        // The error of dc itself (its long double product against the MPFR grid's point less
        // the reference) and of the step's "+ dc".
        const Ld dcn = Norm1(dcx, dcy);
        const Ld k0 = 9 * kU * dcn + gridError + kTiny;
        std::size_t m = std::min<std::size_t>(series.skip, limit - 1u);
        Ld px = series.bx[m] * dcx - series.by[m] * dcy;
        Ld py = series.bx[m] * dcy + series.by[m] * dcx;
        // The series' bound holds for the exact dc: B times dc's own error comes on top.
        Ld e =
            m ? (series.err[m] + Norm1(series.bx[m], series.by[m]) * (13 * kU * dcn + gridError)) *
                    kUp
              : 0;
        *skippedIters += m;
        std::uint64_t n = 0;
        // The interior test's ball (its centre, first radius, current radius) and the last
        // rebase points, the latest first.
        bool trial = false;
        Ld ballX = 0, ballY = 0, ballR = 0, r = 0;
        unsigned rebasesLeft = 0, trials = 0, seen = 0;
        Ld seenX[kCycleLags] = {}, seenY[kCycleLags] = {};
        // |z|^2 of the current z as the last bailout test computed it (z = Z_m + delta), or
        // negative where it must be computed anew.
        Ld zz = -1;
        // The cycle test, for pixels that follow a settled reference without rebasing: delta
        // at the last checkpoints (the latest first), and the running test's start, ball
        // (radius, carried radius), start and end (checkpoint numbers).
        bool cycleOn = false, cycleProve = false;
        Ld cycleR = 0, cycleRr = 0;
        std::size_t cycleFrom = 0, cycleTo = 0;
        unsigned cycleSeen = 0;
        Ld cycleSeenX[kCycleLags] = {}, cycleSeenY[kCycleLags] = {};
        for (unsigned k = static_cast<unsigned>(m) + 1; k < limit; ++k) {
            Ld zx = orbit.x[m], zy = orbit.y[m];
            const bool cycleWatch = cyclePeriod && seen == 0;
            if (cycleWatch && m >= cyclePhase && (m - cyclePhase) % cyclePeriod == 0) {
                const std::size_t j = (m - cyclePhase) / cyclePeriod;
                // z here less z at the checkpoints before: Z's shift (from MPFR, summed) plus
                // delta's, each with a bound of its rounding.
                Ld shiftX = 0, shiftY = 0, shiftErr = 0, nearest = 0;
                unsigned lag = 0;
                for (unsigned i = 0; i < cycleSeen && i < j; ++i) {
                    shiftX += cycleX[j - 1 - i];
                    shiftY += cycleY[j - 1 - i];
                    shiftErr += cycleEta[j - 1 - i] + 2 * kU * Norm1(shiftX, shiftY);
                    const Ld sx = shiftX + (px - cycleSeenX[i]), sy = shiftY + (py - cycleSeenY[i]);
                    const Ld d = (Abs(sx, sy) * (1 + 4 * kU) +
                                  4 * kU *
                                      (Norm1(shiftX, shiftY) + Norm1(px, py) +
                                       Norm1(cycleSeenX[i], cycleSeenY[i])) +
                                  shiftErr + kTiny) *
                                 kUp;
                    if (cycleOn && j == cycleTo && i + 1 == cycleTo - cycleFrom) {
                        // The ball about z at the start held the true z (it is twice e wide)
                        // and maps into itself with every point on the way inside: the orbit
                        // never escapes.
                        if (cycleProve && d + cycleRr <= cycleR * kCmpDown) {
                            *count = static_cast<std::uint16_t>(limit);
                            *iters += n;
                            return Verdict::kInterior;
                        }
                        cycleOn = cycleProve = false;
                    }
                    if (i == 0 || d < nearest) {
                        nearest = d;
                        lag = i + 1;
                    }
                }
                if (cycleOn && j >= cycleTo)
                    cycleOn = cycleProve = false;
                // A new test over the lag of the nearest earlier checkpoint (a bulb's cycle
                // comes back only every second or third period).
                if (!cycleOn && lag > 0 && j + lag <= cycleX.size()) {
                    cycleFrom = j;
                    cycleTo = j + lag;
                    cycleR = cycleRr =
                        (kBallScale[trials++ % std::size(kBallScale)] * nearest + 2 * e) * kUp;
                    cycleOn = cycleProve = true;
                }
                Remember(cycleSeenX, cycleSeenY, cycleSeen, px, py);
            }
            if (zz < 0)
                zz = (zx + px) * (zx + px) + (zy + py) * (zy + py);
            // Rebase where z is no larger than its perturbation (a little larger included: at
            // a periodic reference's return near 0, z and delta are about equal, and rebasing
            // there gives the interior test its cycle).
            if (m == last || (m && zz < (px * px + py * py) * kRebaseSlack)) {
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
                    // Squared distances: one square root for the nearest, not one for each.
                    unsigned lag = 0;
                    Ld nearest2 = Square(sx - seenX[0], sy - seenY[0]);
                    for (unsigned i = 1; i < seen; ++i) {
                        const Ld d2 = Square(sx - seenX[i], sy - seenY[i]);
                        if (d2 < nearest2) {
                            nearest2 = d2;
                            lag = i;
                        }
                    }
                    // A ball many times the size of the point's distance from the origin cannot
                    // map into itself through the bailout-bounded orbit: no trial then (it
                    // would only cost the escaping pixels time).
                    if (nearest2 < kTrialReach * kTrialReach * Square(sx, sy)) {
                        const Ld nearest = std::sqrt(nearest2) * (1 + 0x1p-60L) + kTiny;
                        ballR =
                            (kBallScale[trials++ % std::size(kBallScale)] * nearest + 2 * e) * kUp;
                        r = ballR;
                        ballX = sx;
                        ballY = sy;
                        rebasesLeft = lag + 1;
                        trial = true;
                    }
                }
                Remember(seenX, seenY, seen, sx, sy);
                px = sx;
                py = sy;
                m = 0;
                zx = zy = 0;
                cycleOn = cycleProve = false;
            }
            // The longest block from here whose bound is small against delta.
            if (m >= 1 && ((m - 1) & 1) == 0 && Norm1(px, py) < widestBlock) {
                // |delta| between dLow and dAbs without a square root.
                const Ld dAbs = Norm1(px, py), dLow = dAbs * 0.7071L;
                const Ld rho = dAbs + e;
                const Block* use = nullptr;
                std::size_t length = 0;
                // Blocks of 2^l steps start where m - 1 is a multiple of 2^l.
                // A block must not pass the cycle test's next index.
                std::size_t stop = SIZE_MAX;
                if (cyclePeriod && seen == 0)
                    stop = m < cyclePhase
                               ? cyclePhase
                               : cyclePhase + ((m - cyclePhase) / cyclePeriod + 1) * cyclePeriod;
                const std::size_t top =
                    m == 1
                        ? blocks.size() - 1
                        : std::min<std::size_t>(blocks.size() - 1,
                                                static_cast<std::size_t>(__builtin_ctzll(m - 1)));
                // From the shortest up: a block's reach is never above that of its first half
                // and it is longer, so once one fails its reach or the depth or the orbit's end,
                // every longer one from here does too. Where only the error test fails, the
                // search ends there as well (a shorter block, never a wrong one).
                for (std::size_t l = 1; l <= top; ++l) {
                    const std::size_t len = std::size_t{1} << l;
                    if (len > limit - k || m + len > stop)
                        break;
                    const std::size_t j = (m - 1) >> l;
                    if (j >= blocks[l].size())
                        break;
                    const Block& b = blocks[l][j];
                    if (!(rho <= b.rhoMax && b.Error(rho) <= kBlockTolerance * dLow * b.aAbs))
                        break;
                    use = &b;
                    length = len;
                }
                if (use) {
                    const Ld nx = use->ax * px - use->ay * py + use->bx * dcx - use->by * dcy;
                    const Ld ny = use->ax * py + use->ay * px + use->bx * dcy + use->by * dcx;
                    const Ld aAbs = use->aAbs;
                    const Ld evalRound =
                        5 * kU *
                        (Norm1(use->ax, use->ay) * Norm1(px, py) + Norm1(use->bx, use->by) * dcn);
                    e = (aAbs * e + use->Error(rho) + evalRound + kTiny) * kUp;
                    if (trial) {
                        const Ld ballRho = dAbs + r;
                        trial = ballRho <= use->rhoMax;
                        r = (aAbs * r + use->Error(ballRho) + evalRound + kTiny) * kUp;
                    }
                    if (cycleProve) {
                        const Ld ballRho = dAbs + cycleRr;
                        cycleProve = ballRho <= use->rhoMax;
                        cycleRr = (aAbs * cycleRr + use->Error(ballRho) + evalRound + kTiny) * kUp;
                    }
                    px = nx;
                    py = ny;
                    m += length;
                    *skippedIters += length;
                    ++*blocksTaken;
                    k += static_cast<unsigned>(length) - 1;
                    zz = -1;
                    if (!(e < kHopeless)) {
                        *iters += n;
                        return Verdict::kUndecided;
                    }
                    continue;
                }
            }
            const Ld eta = orbit.eta[m];
            // After a rebase z is delta itself (Z_0 = 0), the same value as before.
            const Ld zn = (std::sqrt(zz) * (1 + 0x1p-60L) + kTiny) * (1 + 4 * kU) + eta;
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
            zz = x * x + y * y;
            const Ld around = orbit.eta[m] + 2 * kU * Norm1(x, y);
            const Ld radius = e + around;
            if (request.squareCutoff ? SurelyOutside(x, y, radius)
                                     : zz * kCmpDown > (2 + radius) * (2 + radius) * kCmpUp) {
                *count = static_cast<std::uint16_t>(k);
                *iters += n;
                return Verdict::kCount;
            }
            const bool inside =
                request.squareCutoff
                    ? SurelyInside(x, y, radius)
                    : radius < 2 && zz * kCmpUp < (2 - radius) * (2 - radius) * kCmpDown;
            if (!inside || !(e < kHopeless)) {
                // Where z is about on the bailout, the test against the reference's own distance
                // from it may still decide.
                const int near = e < kHopeless ? NearBailout(m, px, py, e) : 0;
                if (near > 0) {
                    *count = static_cast<std::uint16_t>(k);
                    *iters += n;
                    return Verdict::kCount;
                }
                if (near == 0) {
                    *iters += n;
                    return Verdict::kUndecided;
                }
            }
            if (trial) {
                r = (2 * zn * r + r * r + rounding) * kUp;
                trial = SurelyInside(x, y, r + around);
            }
            if (cycleProve) {
                cycleRr = (2 * zn * cycleRr + cycleRr * cycleRr + rounding) * kUp;
                cycleProve = SurelyInside(x, y, cycleRr + around);
            }
        }
        *count = static_cast<std::uint16_t>(limit);
        *iters += n;
        return Verdict::kCount;
    }

    // The bailout test at z = Z_m + delta (delta within e of the truth) from the reference's
    // own distance to the bailout: 1 surely outside, -1 surely inside, 0 undecided.
    //   |z|^2 - 4 = (|Z|^2 - 4) + 2 Re(conj(Z) delta) + |delta|^2,
    //   |x| - 2 = (|X| - 2) + sign(X) delta_x where delta_x is below |X|.
    int NearBailout(std::size_t m, Ld px, Ld py, Ld e) const {
        const Ld zx = orbit.x[m], zy = orbit.y[m], eta = orbit.eta[m];
        const Ld dn = Norm1(px, py);
        if (!request.squareCutoff) {
            const Ld v = orbit.w[m] + 2 * (zx * px + zy * py) + (px * px + py * py);
            const Ld zn = Norm1(zx, zy) + eta;
            const Ld err =
                (kU * std::fabs(orbit.w[m]) + 2 * eta * dn + 2 * (zn + dn) * e + e * e +
                 4 * kU * (std::fabs(orbit.w[m]) + 2 * Norm1(zx, zy) * dn + dn * dn) + kTiny) *
                kUp;
            return v > err ? 1 : v < -err ? -1 : 0;
        }
        // Each coordinate: outside if one surely is, inside if both surely are.
        int verdict = -1;
        for (const auto& [zc, wc, dc] : {std::tuple{zx, orbit.wx[m], px}, {zy, orbit.wy[m], py}}) {
            Ld v, err;
            if (std::fabs(dc) < std::fabs(zc) * 0.5L) {
                // z's coordinate has the reference's sign.
                v = wc + (zc < 0 ? -dc : dc);
                err = (kU * std::fabs(wc) + e + 2 * kU * (std::fabs(wc) + std::fabs(dc)) + kTiny) *
                      kUp;
            } else {
                v = std::fabs(zc + dc) - 2;
                err = (eta + e + 4 * kU * (std::fabs(zc) + std::fabs(dc) + 2) + kTiny) * kUp;
            }
            if (v > err)
                return 1;
            if (!(v < -err))
                verdict = 0;
        }
        return verdict;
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
        Real t(bits);
        // A centre that escapes before the depth leaves the pixels that do not with rebases onto
        // a short orbit. The nucleus of a minibrot in the image, where the period detection
        // finds one, never escapes: it becomes the reference.
        offsetX = offsetY = 0;
        if (orbit.Last() < request.limit) {
            const Real centreX(refX), centreY(refY);
            const unsigned digits = static_cast<unsigned>(bits * 0.30103) + 8;
            const DeepPoint centre{deep::FormatReal(refX, digits), deep::FormatReal(refY, digits)};
            mpfr_hypot(t.get(), hx.get(), hy.get(), MPFR_RNDU);
            char* radius = nullptr;
            mpfr_asprintf(&radius, "%.20Re", t.get());
            const unsigned period =
                radius ? FindPeriod(centre, radius, std::min<unsigned>(request.limit, 4096)) : 0;
            mpfr_free_str(radius);
            const std::optional<DeepNucleus> nucleus =
                period ? FindNucleus(centre, period, static_cast<unsigned>(bits))
                       : std::optional<DeepNucleus>();
            Real nx(bits), ny(bits);
            if (nucleus && deep::ParseReal(nucleus->nucleus.x, nx) &&
                deep::ParseReal(nucleus->nucleus.y, ny) && InRegion(nx, ny)) {
                const Orbit centreOrbit = std::move(orbit);
                mpfr_set(refX.get(), nx.get(), MPFR_RNDN);
                mpfr_set(refY.get(), ny.get(), MPFR_RNDN);
                BuildOrbit();
                references = 2;
                if (orbit.Last() <= centreOrbit.Last()) {
                    orbit = centreOrbit;
                    mpfr_set(refX.get(), centreX.get(), MPFR_RNDN);
                    mpfr_set(refY.get(), centreY.get(), MPFR_RNDN);
                } else {
                    mpfr_sub(t.get(), refX.get(), centreX.get(), MPFR_RNDN);
                    offsetX = mpfr_get_ld(t.get(), MPFR_RNDN);
                    mpfr_sub(t.get(), refY.get(), centreY.get(), MPFR_RNDN);
                    offsetY = mpfr_get_ld(t.get(), MPFR_RNDN);
                }
            }
        }
        mpfr_div_ui(t.get(), dx.get(), 2 * request.width, MPFR_RNDN);
        halfStepX = mpfr_get_ld(t.get(), MPFR_RNDN);
        mpfr_div_ui(t.get(), dy.get(), 2 * request.height, MPFR_RNDN);
        halfStepY = mpfr_get_ld(t.get(), MPFR_RNDN);
        // Every coordinate is below 2^magnitude; the grid's point and the reference each take
        // at most three roundings of 2^(magnitude - bits).
        long magnitude = 1;
        mpfr_add(t.get(), minX.get(), dx.get(), MPFR_RNDN);
        for (mpfr_srcptr v :
             {static_cast<const Real&>(minX).get(), static_cast<const Real&>(maxY).get(),
              static_cast<const Real&>(t).get()})
            magnitude = std::max<long>(magnitude, mpfr_zero_p(v) ? 1 : mpfr_get_exp(v) + 1);
        mpfr_sub(t.get(), maxY.get(), dy.get(), MPFR_RNDN);
        magnitude = std::max<long>(magnitude, mpfr_zero_p(t.get()) ? 1 : mpfr_get_exp(t.get()) + 1);
        gridError = std::ldexp(1.0L, static_cast<int>(magnitude - static_cast<long>(bits) + 4)) +
                    4 * kU * Norm1(offsetX, offsetY);
        // The largest |dc| of the image's pixels: half the extent each way, with room for the
        // grid's rounding.
        const Ld dcMax = (Abs(mpfr_get_ld(hx.get(), MPFR_RNDU), mpfr_get_ld(hy.get(), MPFR_RNDU)) +
                          Norm1(offsetX, offsetY)) *
                         (1 + 0x1p-50L);
        const Ld spacing = std::min(mpfr_get_ld(dx.get(), MPFR_RNDD) / request.width,
                                    mpfr_get_ld(dy.get(), MPFR_RNDD) / request.height);
        BuildSeries(dcMax, spacing);
        BuildBlocks(dcMax);
        BuildCycle();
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

    // What one thread's pixels added up to, added to the totals once per call.
    struct Tally {
        std::uint64_t pixels = 0, iterations = 0, skipped = 0, interior = 0, blockUses = 0;
    };

    std::uint16_t Pixel(unsigned column, unsigned row, Tally& tally) const {
        ++tally.pixels;
        const Ld dcx = (2 * static_cast<Ld>(column) - request.width) * halfStepX - offsetX;
        const Ld dcy = (request.height - 2 * static_cast<Ld>(row)) * halfStepY - offsetY;
        std::uint16_t count = 0;
        const Verdict v =
            Perturb(dcx, dcy, &count, &tally.iterations, &tally.skipped, &tally.blockUses);
        if (v == Verdict::kUndecided)
            return Recompute(column, row);
        if (v == Verdict::kInterior)
            ++tally.interior;
        return count;
    }

    void Add(const Tally& t) const {
        pixels.fetch_add(t.pixels, std::memory_order_relaxed);
        iterations.fetch_add(t.iterations, std::memory_order_relaxed);
        skipped.fetch_add(t.skipped, std::memory_order_relaxed);
        interior.fetch_add(t.interior, std::memory_order_relaxed);
        blockUses.fetch_add(t.blockUses, std::memory_order_relaxed);
    }

    // Workers kept for the image's life: a row of a deep image takes milliseconds, starting
    // threads for each would cost as much. A call hands out tickets; each worker that takes one
    // joins that call's pixels; the caller takes back the tickets nobody took before it returns.
    struct Task {
        unsigned row, first, columns, n;  // n = rows * columns pixels from (first, row)
        std::uint16_t* counts;
        std::atomic<unsigned> next{0};
        unsigned active = 0;  // workers inside, under poolMutex
    };
    mutable std::mutex poolMutex;
    mutable std::condition_variable poolWake, taskDone;
    mutable std::deque<Task*> tickets;
    mutable std::vector<std::thread> workers;
    mutable bool stopping = false;

    void Work(Task& task) const {
        Tally tally;
        for (unsigned i; (i = task.next.fetch_add(1, std::memory_order_relaxed)) < task.n;)
            task.counts[i] =
                Pixel(task.first + i % task.columns, task.row + i / task.columns, tally);
        Add(tally);
    }

    void WorkerLoop() const {
        std::unique_lock<std::mutex> lock(poolMutex);
        for (;;) {
            poolWake.wait(lock, [&] { return stopping || !tickets.empty(); });
            if (stopping)
                return;
            Task* task = tickets.front();
            tickets.pop_front();
            ++task->active;
            lock.unlock();
            Work(*task);
            lock.lock();
            if (--task->active == 0)
                taskDone.notify_all();
        }
    }

    void Run(Task& task, unsigned threads) const {
        const unsigned helpers = std::min(std::max(threads, 1u), std::max(task.n, 1u)) - 1;
        if (helpers > 0) {
            std::lock_guard<std::mutex> lock(poolMutex);
            while (workers.size() < helpers)
                workers.emplace_back([this] { WorkerLoop(); });
            for (unsigned i = 0; i < helpers; ++i)
                tickets.push_back(&task);
        }
        poolWake.notify_all();
        Work(task);
        if (helpers > 0) {
            std::unique_lock<std::mutex> lock(poolMutex);
            tickets.erase(std::remove(tickets.begin(), tickets.end(), &task), tickets.end());
            taskDone.wait(lock, [&] { return task.active == 0; });
        }
    }

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(poolMutex);
            stopping = true;
        }
        poolWake.notify_all();
        for (std::thread& t : workers)
            t.join();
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
        if (std::min(mpfr_get_exp(sx.get()), mpfr_get_exp(sy.get())) <= kSmallestSpacingExp)
            return fail(
                "the pixel spacing is below 2^-16000 (about 1e-4816), past the reach of the deep "
                "mode's "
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
    Impl::Task task;
    task.row = row;
    task.first = firstColumn;
    task.columns = std::max(n, 1u);
    task.n = n;
    task.counts = counts;
    m_impl->Run(task, threads);
}

void DeepImage::CountsOfRows(unsigned firstRow, unsigned rows, std::uint16_t* counts,
                             unsigned threads) const {
    Impl::Task task;
    task.row = firstRow;
    task.first = 0;
    task.columns = m_impl->request.width;
    task.n = rows * m_impl->request.width;
    task.counts = counts;
    m_impl->Run(task, threads);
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
    s.blocks = im.blockUses.load();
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
