// Minibrots near a point: the period the kernel detects there, Newton's method for the nucleus,
// the size estimate; and the zoom path between two deep regions.
#include <algorithm>
#include <cmath>

#include "compute/deep.h"
#include "compute/deep_mpfr.h"

using deep::Real;

namespace {

// A complex number of MPFR parts.
struct Complex {
    Real x, y;
    explicit Complex(mpfr_prec_t bits) : x(bits), y(bits) {}
};

// a = a^2 + c.
void SquareAdd(Complex& a, const Complex& c, Real& t) {
    mpfr_mul(t.get(), a.x.get(), a.y.get(), MPFR_RNDN);
    mpfr_sqr(a.x.get(), a.x.get(), MPFR_RNDN);
    mpfr_sqr(a.y.get(), a.y.get(), MPFR_RNDN);
    mpfr_sub(a.x.get(), a.x.get(), a.y.get(), MPFR_RNDN);
    mpfr_add(a.x.get(), a.x.get(), c.x.get(), MPFR_RNDN);
    mpfr_mul_2ui(a.y.get(), t.get(), 1, MPFR_RNDN);
    mpfr_add(a.y.get(), a.y.get(), c.y.get(), MPFR_RNDN);
}

// d = 2 a d + add (add 0 or 1).
void DerivativeStep(Complex& d, const Complex& a, unsigned add, Real& t, Real& u) {
    mpfr_mul(t.get(), a.x.get(), d.x.get(), MPFR_RNDN);
    mpfr_mul(u.get(), a.y.get(), d.y.get(), MPFR_RNDN);
    mpfr_sub(t.get(), t.get(), u.get(), MPFR_RNDN);
    mpfr_mul(u.get(), a.x.get(), d.y.get(), MPFR_RNDN);
    mpfr_mul(d.y.get(), a.y.get(), d.x.get(), MPFR_RNDN);
    mpfr_add(d.y.get(), d.y.get(), u.get(), MPFR_RNDN);
    mpfr_mul_2ui(d.y.get(), d.y.get(), 1, MPFR_RNDN);
    mpfr_mul_2ui(d.x.get(), t.get(), 1, MPFR_RNDN);
    mpfr_add_ui(d.x.get(), d.x.get(), add, MPFR_RNDN);
}

// |a| as a long double (its exponent reaches far enough for any region the deep mode takes).
long double Magnitude(const Complex& a, Real& t) {
    mpfr_hypot(t.get(), a.x.get(), a.y.get(), MPFR_RNDU);
    return mpfr_get_ld(t.get(), MPFR_RNDU);
}

}  // namespace

unsigned FindPeriod(const DeepPoint& centre, const std::string& radius, unsigned maxPeriod) {
    Real rr(128);
    if (!deep::ParseReal(radius, rr) || mpfr_sgn(rr.get()) <= 0)
        return 0;
    const long double r = mpfr_get_ld(rr.get(), MPFR_RNDU);
    const mpfr_prec_t bits =
        std::max<mpfr_prec_t>({deep::TextBits(centre.x), deep::TextBits(centre.y),
                               static_cast<mpfr_prec_t>(64 - mpfr_get_exp(rr.get()) + 64)});
    Complex c(bits), z(bits);
    Real t(bits);
    if (!deep::ParseReal(centre.x, c.x) || !deep::ParseReal(centre.y, c.y))
        return 0;
    mpfr_set_ui(z.x.get(), 0, MPFR_RNDN);
    mpfr_set_ui(z.y.get(), 0, MPFR_RNDN);
    // Ball arithmetic: every z_k(c) of the disc lies within rk of z_k(centre); the first k at
    // which that ball holds 0 is the period of a nucleus the disc may contain.
    long double rk = 0;
    for (unsigned k = 1; k <= maxPeriod; ++k) {
        const long double zn = Magnitude(z, t);
        rk = (2 * zn * rk + rk * rk + r) * (1 + 0x1p-50L);
        SquareAdd(z, c, t);
        const long double m = Magnitude(z, t);
        if (m <= rk)
            return k;
        if (!(m - rk <= 2))
            return 0;  // the whole disc has escaped
    }
    return 0;
}

std::optional<DeepNucleus> FindNucleus(const DeepPoint& start, unsigned period, unsigned bits) {
    if (period == 0 || bits < 64)
        return std::nullopt;
    const mpfr_prec_t b = std::max<mpfr_prec_t>(
        {static_cast<mpfr_prec_t>(bits), deep::TextBits(start.x), deep::TextBits(start.y)});
    Complex c(b), z(b), d(b), step(b);
    Real t(b), u(b), den(b);
    if (!deep::ParseReal(start.x, c.x) || !deep::ParseReal(start.y, c.y))
        return std::nullopt;
    bool settled = false;
    for (int iteration = 0; iteration < 100 && !settled; ++iteration) {
        // z_p(c) and its derivative dz_p/dc from z_0 = 0, dz_0 = 0.
        mpfr_set_ui(z.x.get(), 0, MPFR_RNDN);
        mpfr_set_ui(z.y.get(), 0, MPFR_RNDN);
        mpfr_set_ui(d.x.get(), 0, MPFR_RNDN);
        mpfr_set_ui(d.y.get(), 0, MPFR_RNDN);
        for (unsigned k = 0; k < period; ++k) {
            DerivativeStep(d, z, 1, t, u);
            SquareAdd(z, c, t);
        }
        // step = z / d.
        mpfr_sqr(den.get(), d.x.get(), MPFR_RNDN);
        mpfr_sqr(t.get(), d.y.get(), MPFR_RNDN);
        mpfr_add(den.get(), den.get(), t.get(), MPFR_RNDN);
        if (mpfr_zero_p(den.get()) || !mpfr_number_p(den.get()))
            return std::nullopt;
        mpfr_mul(t.get(), z.x.get(), d.x.get(), MPFR_RNDN);
        mpfr_mul(u.get(), z.y.get(), d.y.get(), MPFR_RNDN);
        mpfr_add(step.x.get(), t.get(), u.get(), MPFR_RNDN);
        mpfr_div(step.x.get(), step.x.get(), den.get(), MPFR_RNDN);
        mpfr_mul(t.get(), z.y.get(), d.x.get(), MPFR_RNDN);
        mpfr_mul(u.get(), z.x.get(), d.y.get(), MPFR_RNDN);
        mpfr_sub(step.y.get(), t.get(), u.get(), MPFR_RNDN);
        mpfr_div(step.y.get(), step.y.get(), den.get(), MPFR_RNDN);
        mpfr_sub(c.x.get(), c.x.get(), step.x.get(), MPFR_RNDN);
        mpfr_sub(c.y.get(), c.y.get(), step.y.get(), MPFR_RNDN);
        if (!mpfr_number_p(c.x.get()) || !mpfr_number_p(c.y.get()))
            return std::nullopt;
        // Settled when the step is down to the last bits of c (or of 1 near 0).
        mpfr_hypot(t.get(), step.x.get(), step.y.get(), MPFR_RNDN);
        mpfr_hypot(u.get(), c.x.get(), c.y.get(), MPFR_RNDN);
        if (mpfr_cmp_ui(u.get(), 1) < 0)
            mpfr_set_ui(u.get(), 1, MPFR_RNDN);
        settled = mpfr_zero_p(t.get()) ||
                  mpfr_get_exp(t.get()) < mpfr_get_exp(u.get()) - static_cast<long>(b) + 16;
    }
    if (!settled)
        return std::nullopt;
    // The size estimate, and the period the nucleus really has (Newton for p also finds the
    // nuclei of p's divisors): the first k whose z_k is 0 to the working precision.
    //   l = prod 2 z_k, beta = sum 1 / (prod_{j <= k} 2 z_j), size = 1 / (beta l^2).
    Complex l(b), beta(b), inv(b);
    mpfr_set_ui(z.x.get(), 0, MPFR_RNDN);
    mpfr_set_ui(z.y.get(), 0, MPFR_RNDN);
    mpfr_set_ui(l.x.get(), 1, MPFR_RNDN);
    mpfr_set_ui(l.y.get(), 0, MPFR_RNDN);
    mpfr_set_ui(beta.x.get(), 1, MPFR_RNDN);
    mpfr_set_ui(beta.y.get(), 0, MPFR_RNDN);
    unsigned truePeriod = period;
    for (unsigned k = 1; k < period; ++k) {
        SquareAdd(z, c, t);
        mpfr_hypot(t.get(), z.x.get(), z.y.get(), MPFR_RNDN);
        if (mpfr_zero_p(t.get()) || mpfr_get_exp(t.get()) < -static_cast<long>(b) / 2) {
            truePeriod = k;
            break;
        }
        // l = 2 z l.
        DerivativeStep(l, z, 0, t, u);
        // beta += 1 / l.
        mpfr_sqr(den.get(), l.x.get(), MPFR_RNDN);
        mpfr_sqr(t.get(), l.y.get(), MPFR_RNDN);
        mpfr_add(den.get(), den.get(), t.get(), MPFR_RNDN);
        mpfr_div(inv.x.get(), l.x.get(), den.get(), MPFR_RNDN);
        mpfr_div(inv.y.get(), l.y.get(), den.get(), MPFR_RNDN);
        mpfr_add(beta.x.get(), beta.x.get(), inv.x.get(), MPFR_RNDN);
        mpfr_sub(beta.y.get(), beta.y.get(), inv.y.get(), MPFR_RNDN);
    }
    if (truePeriod != period)
        return FindNucleus({deep::FormatReal(c.x, static_cast<unsigned>(b * 0.30103) + 2),
                            deep::FormatReal(c.y, static_cast<unsigned>(b * 0.30103) + 2)},
                           truePeriod, bits);
    // |size| = 1 / (|beta| |l|^2).
    Real size(b);
    mpfr_hypot(size.get(), l.x.get(), l.y.get(), MPFR_RNDN);
    mpfr_sqr(size.get(), size.get(), MPFR_RNDN);
    mpfr_hypot(t.get(), beta.x.get(), beta.y.get(), MPFR_RNDN);
    mpfr_mul(size.get(), size.get(), t.get(), MPFR_RNDN);
    mpfr_ui_div(size.get(), 1, size.get(), MPFR_RNDN);
    DeepNucleus out;
    const unsigned decimals = static_cast<unsigned>(std::ceil(bits * 0.30103)) + 2;
    out.nucleus = {deep::FormatReal(c.x, decimals), deep::FormatReal(c.y, decimals)};
    char* text = nullptr;
    mpfr_asprintf(&text, "%.6Re", size.get());
    out.size = text ? text : "";
    mpfr_free_str(text);
    out.period = truePeriod;
    return out;
}
