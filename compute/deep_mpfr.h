// A small owner of an MPFR number, for the deep kernel's files.
#pragma once

#include <mpfr.h>

#include <string>

namespace deep {

class Real {
  public:
    explicit Real(mpfr_prec_t bits) { mpfr_init2(m_v, bits); }
    Real(const Real& other) {
        mpfr_init2(m_v, mpfr_get_prec(other.m_v));
        mpfr_set(m_v, other.m_v, MPFR_RNDN);
    }
    Real& operator=(const Real& other) {
        if (this != &other) {
            mpfr_set_prec(m_v, mpfr_get_prec(other.m_v));
            mpfr_set(m_v, other.m_v, MPFR_RNDN);
        }
        return *this;
    }
    ~Real() { mpfr_clear(m_v); }
    mpfr_ptr get() { return m_v; }
    mpfr_srcptr get() const { return m_v; }

  private:
    mpfr_t m_v;
};

// Parses a decimal text (blanks around it allowed) at v's precision, rounded to nearest; false
// when it is no finite number.
bool ParseReal(const std::string& text, Real& v);
// A fixed-point decimal text with `decimals` digits after the point.
std::string FormatReal(const Real& v, unsigned decimals);
// Bits to parse a text with all its digits.
mpfr_prec_t TextBits(const std::string& text);

}  // namespace deep
