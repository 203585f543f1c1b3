#include "compute/deep.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "compute/deep_mpfr.h"

namespace deep {

bool ParseReal(const std::string& text, Real& v) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    if (b == e)
        return false;
    const std::string t = text.substr(b, e - b);
    // MPFR also reads "inf", "nan", hexadecimal and "@" exponents; a coordinate is plain decimal.
    for (char c : t) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return false;
    }
    char* end = nullptr;
    if (mpfr_strtofr(v.get(), t.c_str(), &end, 10, MPFR_RNDN), end != t.c_str() + t.size())
        return false;
    return mpfr_number_p(v.get()) != 0;
}

std::string FormatReal(const Real& v, unsigned decimals) {
    char* s = nullptr;
    if (mpfr_asprintf(&s, "%.*RNf", static_cast<int>(decimals), v.get()) < 0 || !s)
        return {};
    std::string out(s);
    mpfr_free_str(s);
    return out;
}

mpfr_prec_t TextBits(const std::string& text) {
    // 3.33 bits a digit, and room for the exponent's reach below the first digit.
    return static_cast<mpfr_prec_t>(std::max<std::size_t>(128, text.size() * 4 + 64));
}

}  // namespace deep

using deep::Real;

namespace {

struct Parsed {
    Real minX, minY, maxX, maxY;
    explicit Parsed(mpfr_prec_t bits) : minX(bits), minY(bits), maxX(bits), maxY(bits) {}
};

mpfr_prec_t RegionTextBits(const DeepRegion& r) {
    return std::max({deep::TextBits(r.minX), deep::TextBits(r.minY), deep::TextBits(r.maxX),
                     deep::TextBits(r.maxY)});
}

bool ParseRegion(const DeepRegion& r, Parsed& p) {
    return deep::ParseReal(r.minX, p.minX) && deep::ParseReal(r.minY, p.minY) &&
           deep::ParseReal(r.maxX, p.maxX) && deep::ParseReal(r.maxY, p.maxY);
}

// Binary exponent of the pixel spacing (the smaller of the two) and of the largest coordinate
// (at least 1's); false when the region has no extent.
bool SpacingExponents(const Parsed& p, unsigned width, unsigned height, long& spacingExp,
                      long& magnitudeExp) {
    const mpfr_prec_t bits = mpfr_get_prec(p.minX.get());
    Real dx(bits), dy(bits);
    mpfr_sub(dx.get(), p.maxX.get(), p.minX.get(), MPFR_RNDN);
    mpfr_sub(dy.get(), p.maxY.get(), p.minY.get(), MPFR_RNDN);
    if (mpfr_zero_p(dx.get()) || mpfr_zero_p(dy.get()) || width == 0 || height == 0)
        return false;
    mpfr_abs(dx.get(), dx.get(), MPFR_RNDN);
    mpfr_abs(dy.get(), dy.get(), MPFR_RNDN);
    mpfr_div_ui(dx.get(), dx.get(), width, MPFR_RNDN);
    mpfr_div_ui(dy.get(), dy.get(), height, MPFR_RNDN);
    spacingExp = std::min(mpfr_get_exp(dx.get()), mpfr_get_exp(dy.get()));
    magnitudeExp = 1;
    for (const Real* v : {&p.minX, &p.minY, &p.maxX, &p.maxY}) {
        if (!mpfr_zero_p(v->get()))
            magnitudeExp = std::max<long>(magnitudeExp, mpfr_get_exp(v->get()));
    }
    return true;
}

// Bits past the spacing: the orbits of neighbouring pixels part by the spacing times the
// derivative, the rounding of a direct loop moves them by 2^-bits times about the same; a
// 64-bit margin plus the depth's bits keeps the count the same for any higher precision (see
// compute/deep.md).
constexpr long kMarginBits = 64;

unsigned PrecisionFor(long spacingExp, long magnitudeExp, std::uint16_t limit) {
    long depthBits = 1;
    while ((1L << depthBits) <= limit)
        ++depthBits;
    const long bits = magnitudeExp - spacingExp + kMarginBits + depthBits;
    const long rounded = (std::max(bits, 128L) + 63) / 64 * 64;
    return static_cast<unsigned>(rounded);
}

}  // namespace

DeepRegion FitDeepRegion(const DeepRegion& region, unsigned width, unsigned height, bool zoomOut) {
    const mpfr_prec_t bits = RegionTextBits(region) + 128;
    Parsed p(bits);
    if (!ParseRegion(region, p) || width == 0 || height == 0)
        return region;
    Real W(bits), H(bits), side(bits), F(bits), E(bits), t(bits);
    mpfr_sub(W.get(), p.maxX.get(), p.minX.get(), MPFR_RNDN);
    mpfr_abs(W.get(), W.get(), MPFR_RNDN);
    mpfr_sub(H.get(), p.maxY.get(), p.minY.get(), MPFR_RNDN);
    mpfr_abs(H.get(), H.get(), MPFR_RNDN);
    // The fitted height H + D = sqrt(W H height / width): the same area at the image's aspect.
    mpfr_mul(side.get(), W.get(), H.get(), MPFR_RNDN);
    mpfr_mul_ui(side.get(), side.get(), height, MPFR_RNDN);
    mpfr_div_ui(side.get(), side.get(), width, MPFR_RNDN);
    mpfr_sqrt(side.get(), side.get(), MPFR_RNDN);
    // E = D / 2 on each side vertically, F = (width/height (H + D) - W) / 2 horizontally.
    mpfr_sub(E.get(), side.get(), H.get(), MPFR_RNDN);
    mpfr_div_ui(E.get(), E.get(), 2, MPFR_RNDN);
    mpfr_mul_ui(F.get(), side.get(), width, MPFR_RNDN);
    mpfr_div_ui(F.get(), F.get(), height, MPFR_RNDN);
    mpfr_sub(F.get(), F.get(), W.get(), MPFR_RNDN);
    mpfr_div_ui(F.get(), F.get(), 2, MPFR_RNDN);
    mpfr_sub(p.minX.get(), p.minX.get(), F.get(), MPFR_RNDN);
    mpfr_add(p.maxX.get(), p.maxX.get(), F.get(), MPFR_RNDN);
    mpfr_sub(p.minY.get(), p.minY.get(), E.get(), MPFR_RNDN);
    mpfr_add(p.maxY.get(), p.maxY.get(), E.get(), MPFR_RNDN);
    if (zoomOut) {
        mpfr_sub(t.get(), p.maxX.get(), p.minX.get(), MPFR_RNDN);
        mpfr_div_ui(t.get(), t.get(), 2, MPFR_RNDN);
        mpfr_sub(p.minX.get(), p.minX.get(), t.get(), MPFR_RNDN);
        mpfr_add(p.maxX.get(), p.maxX.get(), t.get(), MPFR_RNDN);
        mpfr_sub(t.get(), p.maxY.get(), p.minY.get(), MPFR_RNDN);
        mpfr_div_ui(t.get(), t.get(), 2, MPFR_RNDN);
        mpfr_sub(p.minY.get(), p.minY.get(), t.get(), MPFR_RNDN);
        mpfr_add(p.maxY.get(), p.maxY.get(), t.get(), MPFR_RNDN);
    }
    // Decimals: enough for the spacing of the fitted region with the same margin as the grid.
    long spacingExp = 0, magnitudeExp = 0;
    if (!SpacingExponents(p, width, height, spacingExp, magnitudeExp))
        return region;
    const long decimals = static_cast<long>(std::ceil((kMarginBits - spacingExp) * 0.30103)) + 2;
    const unsigned d = static_cast<unsigned>(std::max(decimals, 21L));
    return {deep::FormatReal(p.minX, d), deep::FormatReal(p.minY, d), deep::FormatReal(p.maxX, d),
            deep::FormatReal(p.maxY, d)};
}

unsigned DeepPrecisionBits(const DeepRequest& request) {
    Parsed p(RegionTextBits(request.region));
    long spacingExp = 0, magnitudeExp = 0;
    if (!ParseRegion(request.region, p) ||
        !SpacingExponents(p, request.width, request.height, spacingExp, magnitudeExp))
        return 0;
    return PrecisionFor(spacingExp, magnitudeExp, request.limit);
}
