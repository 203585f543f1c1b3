/*
 * Computes escape counts in MPFR at the precision the grid asks for. DeepCounts walks the grid by
 * rows and calls DeepCount, which parses the bounds anew for each pixel and shares no state
 * between pixels, so one pixel can also be checked alone.
 */
#include "reference/deep_reference.h"

#include <mpfr.h>

namespace reference {

namespace {

// Owns one MPFR value and frees it on every return path; copying is deleted because two owners
// would clear the same memory.
struct Number {
    mpfr_t v;
    explicit Number(unsigned bits) { mpfr_init2(v, bits); }
    ~Number() { mpfr_clear(v); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
};

}  // namespace

std::uint16_t DeepCount(const DeepGrid& g, unsigned column, unsigned row) {
    const unsigned b = g.bits;
    Number left(b), top(b), right(b), bottom(b), cr(b), ci(b);
    mpfr_set_str(left.v, g.minX.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(top.v, g.maxY.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(right.v, g.maxX.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(bottom.v, g.minY.c_str(), 10, MPFR_RNDN);
    // cr = left + column * (right - left) / width, ci = top - row * (top - bottom) / height.
    mpfr_sub(cr.v, right.v, left.v, MPFR_RNDN);
    // Column 0 is exactly the left edge and the right edge is never reached: from -2 to 1 over 640
    // columns, column 320 gives -2 + 320 * 3 / 640 = -0.5.
    mpfr_mul_ui(cr.v, cr.v, column, MPFR_RNDN);
    mpfr_div_ui(cr.v, cr.v, g.width, MPFR_RNDN);
    mpfr_add(cr.v, cr.v, left.v, MPFR_RNDN);
    mpfr_sub(ci.v, top.v, bottom.v, MPFR_RNDN);
    mpfr_mul_ui(ci.v, ci.v, row, MPFR_RNDN);
    mpfr_div_ui(ci.v, ci.v, g.height, MPFR_RNDN);
    mpfr_sub(ci.v, top.v, ci.v, MPFR_RNDN);

    // xx and yy hold the squares of the z the loop is at (z_0 = 0 at first).
    Number x(b), y(b), xx(b), yy(b), xy(b), r2(b);
    mpfr_set_zero(x.v, 1);
    mpfr_set_zero(y.v, 1);
    mpfr_set_zero(xx.v, 1);
    mpfr_set_zero(yy.v, 1);
    for (unsigned k = 1; k < g.limit; ++k) {
        // Must come before x is overwritten, since y needs the product of the old pair.
        mpfr_mul(xy.v, x.v, y.v, MPFR_RNDN);
        mpfr_sub(x.v, xx.v, yy.v, MPFR_RNDN);
        mpfr_add(x.v, x.v, cr.v, MPFR_RNDN);
        mpfr_add(y.v, xy.v, xy.v, MPFR_RNDN);
        mpfr_add(y.v, y.v, ci.v, MPFR_RNDN);
        mpfr_mul(xx.v, x.v, x.v, MPFR_RNDN);
        mpfr_mul(yy.v, y.v, y.v, MPFR_RNDN);
        bool out;
        if (g.squareCutoff) {
            out = mpfr_cmpabs_ui(x.v, 2) > 0 || mpfr_cmpabs_ui(y.v, 2) > 0;
        } else {
            mpfr_add(r2.v, xx.v, yy.v, MPFR_RNDN);
            // Strictly greater, so |z| = 2 stays in: c = 1 gives 1, 2, 5 and returns 3.
            out = mpfr_cmp_ui(r2.v, 4) > 0;
        }
        if (out)
            return static_cast<std::uint16_t>(k);
    }
    return g.limit;
}

std::vector<std::uint16_t> DeepCounts(const DeepGrid& g) {
    std::vector<std::uint16_t> counts;
    // Widened before multiplying, so a large grid cannot overflow unsigned.
    counts.reserve(std::size_t{g.width} * g.height);
    for (unsigned r = 0; r < g.height; ++r) {
        for (unsigned c = 0; c < g.width; ++c)
            counts.push_back(DeepCount(g, c, r));
    }
    return counts;
}

}  // namespace reference
