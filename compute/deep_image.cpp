#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "compute/deep.h"
#include "compute/deep_mpfr.h"

using deep::Real;

namespace {

constexpr unsigned kMaxWidth = 65535, kMaxHeight = 32768;
constexpr long kSmallestSpacingExp = -16000;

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

    Impl(const DeepRequest& r, mpfr_prec_t b)
        : request(r), bits(b), minX(b), maxY(b), dx(b), dy(b) {}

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
        return Recompute(column, row);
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
