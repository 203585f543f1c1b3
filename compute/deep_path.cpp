// The frames of a zoom between two deep regions.
#include <algorithm>
#include <cmath>

#include "compute/deep.h"
#include "compute/deep_mpfr.h"

using deep::Real;

DeepRegion DeepZoomRegion(const DeepRegion& first, const DeepRegion& last, unsigned k,
                          unsigned frames) {
    if (frames < 2 || k == 0)
        return first;
    if (k >= frames - 1)
        return last;
    mpfr_prec_t bits = 128;
    for (const DeepRegion* r : {&first, &last}) {
        for (const std::string* s : {&r->minX, &r->minY, &r->maxX, &r->maxY})
            bits = std::max(bits, deep::TextBits(*s));
    }
    bits += 64;
    Real a[4] = {Real(bits), Real(bits), Real(bits), Real(bits)};
    Real b[4] = {Real(bits), Real(bits), Real(bits), Real(bits)};
    const std::string* at[4] = {&first.minX, &first.minY, &first.maxX, &first.maxY};
    const std::string* bt[4] = {&last.minX, &last.minY, &last.maxX, &last.maxY};
    for (int i = 0; i < 4; ++i) {
        if (!deep::ParseReal(*at[i], a[i]) || !deep::ParseReal(*bt[i], b[i]))
            return first;
    }
    // r = the last width over the first; s^k - 1 over s^(N-1) - 1 with s^(N-1) = r is
    // g = (r^t - 1) / (r - 1), t = k / (N - 1); a steady pan (g = t) where r is 1.
    Real wa(bits), wb(bits), ratio(bits), g(bits), t(bits), den(bits);
    mpfr_sub(wa.get(), a[2].get(), a[0].get(), MPFR_RNDN);
    mpfr_sub(wb.get(), b[2].get(), b[0].get(), MPFR_RNDN);
    if (mpfr_sgn(wa.get()) == 0 || mpfr_sgn(wb.get()) == 0 ||
        mpfr_sgn(wa.get()) != mpfr_sgn(wb.get()))
        return first;
    mpfr_div(ratio.get(), wb.get(), wa.get(), MPFR_RNDN);
    mpfr_set_ui(t.get(), k, MPFR_RNDN);
    mpfr_div_ui(t.get(), t.get(), frames - 1, MPFR_RNDN);
    mpfr_sub_ui(den.get(), ratio.get(), 1, MPFR_RNDN);
    if (mpfr_zero_p(den.get())) {
        mpfr_set(g.get(), t.get(), MPFR_RNDN);
    } else {
        mpfr_pow(g.get(), ratio.get(), t.get(), MPFR_RNDN);
        mpfr_sub_ui(g.get(), g.get(), 1, MPFR_RNDN);
        mpfr_div(g.get(), g.get(), den.get(), MPFR_RNDN);
    }
    // Each bound: a + (b - a) g. Then as many decimals as the frame's width needs, with the
    // margin the fitted texts carry.
    Real v[4] = {Real(bits), Real(bits), Real(bits), Real(bits)};
    for (int i = 0; i < 4; ++i) {
        mpfr_sub(v[i].get(), b[i].get(), a[i].get(), MPFR_RNDN);
        mpfr_mul(v[i].get(), v[i].get(), g.get(), MPFR_RNDN);
        mpfr_add(v[i].get(), v[i].get(), a[i].get(), MPFR_RNDN);
    }
    Real w(bits);
    mpfr_sub(w.get(), v[2].get(), v[0].get(), MPFR_RNDN);
    const long widthExp = mpfr_zero_p(w.get()) ? 0 : mpfr_get_exp(w.get());
    const unsigned decimals = static_cast<unsigned>(
        std::max(21L, static_cast<long>(std::ceil((96 - widthExp) * 0.30103))));
    return {deep::FormatReal(v[0], decimals), deep::FormatReal(v[1], decimals),
            deep::FormatReal(v[2], decimals), deep::FormatReal(v[3], decimals)};
}
