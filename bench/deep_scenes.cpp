// Deep scenes: the deep kernel against the direct MPFR loop of tests/reference on the same
// cores. The direct loop's time is estimated from an even sample of pixels (its counts are also
// compared with the deep ones); the whole image is far too slow for it.
//
//   zelto_deep_scenes [--threads N] [--scene 1..5] [--samples S]
#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "compute/deep.h"
#include "reference/deep_reference.h"

namespace {

struct DeepScene {
    const char* name;
    const char *x, *y;  // the centre
    const char* width;
    std::uint16_t depth;
};

// Beside c = i, a Misiurewicz point whose detail reaches every depth, and about the nucleus of
// a period-133 minibrot 1e-50 from it (about 3.5e-99 across), whose interior fills part of the
// frame. Beside that minibrot's edge at 1e-100, where most pixels escape after thousands of
// iterations (half of them after 3,300; 3 % reach the depth): the case deep figures are usually
// given for, since every pixel there costs the direct loop thousands of steps.
const DeepScene kDeepScenes[] = {
    {"misiurewicz 1e-30", "1.7e-31", "1", "1e-30", 20000},
    {"misiurewicz 1e-100", "1.7e-101", "1", "1e-100", 30000},
    {"minibrot 4e-99 (period 133)",
     "-0."
     "000000000000000000000000000000000000000000000000028746738709911711313587400396870764265927866"
     "835711251852350600795197350594041838431242717407537764814755203572984866024777804469258817791"
     "857560099426975822854308117",
     "0."
     "999999999999999999999999999999999999999999999999990391878093350454507784142698728212117335369"
     "767974985908505737605291835702303854747107460663668872415441156854991633949563605777450963222"
     "348788331837316333742718087",
     "4e-99", 30000},
    {"misiurewicz 1e-300", "1.7e-301", "1", "1e-300", 60000},
    {"minibrot edge 1e-100 (period 133)",
     "-0."
     "000000000000000000000000000000000000000000000000028746738709911711313587400396870764265927866"
     "835709501852350600795197350594041838431242717407537764814755203572984866024777804469258817791"
     "857560099426975822854308117",
     "0."
     "999999999999999999999999999999999999999999999999990391878093350454507784142698728212117335369"
     "767974985908505737605291835702303854747107460663668872415441156854991633949563605777450963222"
     "348788331837316333742718087",
     "1e-100", 30000},
};

// centre + sign * half, as a decimal text with every digit the scene needs.
std::string Shift(const char* centre, const std::string& half, int sign) {
    mpfr_t a, b;
    mpfr_inits2(2000, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(a, centre, 10, MPFR_RNDN);
    mpfr_set_str(b, half.c_str(), 10, MPFR_RNDN);
    if (sign < 0)
        mpfr_neg(b, b, MPFR_RNDN);
    mpfr_add(a, a, b, MPFR_RNDN);
    char* text = nullptr;
    mpfr_asprintf(&text, "%.360Rf", a);
    std::string out(text);
    mpfr_free_str(text);
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
    return out;
}

std::string Scaled(const char* width, unsigned num, unsigned den) {
    mpfr_t w;
    mpfr_init2(w, 2000);
    mpfr_set_str(w, width, 10, MPFR_RNDN);
    mpfr_mul_ui(w, w, num, MPFR_RNDN);
    mpfr_div_ui(w, w, den, MPFR_RNDN);
    char* text = nullptr;
    mpfr_asprintf(&text, "%.40Re", w);
    std::string out(text);
    mpfr_free_str(text);
    mpfr_clear(w);
    return out;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    unsigned only = 0, samples = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--threads"))
            threads = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--scene"))
            only = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--samples"))
            samples = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    const unsigned width = 640, height = 480;
    std::printf(
        "640x480, %u threads; the direct loop estimated from %u pixels on one thread, "
        "divided by %u\n\n",
        threads, samples, threads);
    unsigned index = 0;
    for (const DeepScene& s : kDeepScenes) {
        if (only && ++index != only)
            continue;
        if (!only)
            ++index;
        const std::string hw = Scaled(s.width, 1, 2), hh = Scaled(s.width, 3, 8);
        const DeepRegion region = FitDeepRegion(
            {Shift(s.x, hw, -1), Shift(s.y, hh, -1), Shift(s.x, hw, +1), Shift(s.y, hh, +1)}, width,
            height, false);
        const DeepRequest request{region, width, height, s.depth, false};
        std::string problem;
        auto start = std::chrono::steady_clock::now();
        std::optional<DeepImage> image = DeepImage::Create(request, &problem);
        if (!image) {
            std::printf("%s: %s\n", s.name, problem.c_str());
            continue;
        }
        const double prepare = Seconds(start);
        std::vector<std::uint16_t> counts(std::size_t{width} * height);
        start = std::chrono::steady_clock::now();
        image->CountsOfRows(0, height, counts.data(), threads);
        const double deep = Seconds(start) + prepare;
        const DeepStats st = image->Stats();

        const reference::DeepGrid grid{region.minX, region.minY, region.maxX,
                                       region.maxY, width,       height,
                                       s.depth,     false,       image->PrecisionBits()};
        const std::size_t total = counts.size(), step = std::max<std::size_t>(1, total / samples);
        unsigned sampled = 0, differ = 0;
        std::uint64_t sampledIterations = 0;
        start = std::chrono::steady_clock::now();
        for (std::size_t i = step / 2; i < total; i += step, ++sampled) {
            const unsigned col = static_cast<unsigned>(i % width),
                           row = static_cast<unsigned>(i / width);
            const std::uint16_t direct = reference::DeepCount(grid, col, row);
            sampledIterations += direct;
            differ += direct != counts[i];
        }
        const double directOne = Seconds(start) * static_cast<double>(total) / sampled;
        // The truth's own stability: the same sample 128 bits more precise.
        reference::DeepGrid finer = grid;
        finer.bits += 128;
        unsigned unstable = 0;
        for (std::size_t i = step / 2; i < total; i += step) {
            const unsigned col = static_cast<unsigned>(i % width),
                           row = static_cast<unsigned>(i / width);
            unstable +=
                reference::DeepCount(finer, col, row) != reference::DeepCount(grid, col, row);
        }
        const double directSame = directOne / threads;
        std::printf("%s, depth %u, %u bits\n", s.name, s.depth, image->PrecisionBits());
        std::printf(
            "  deep: %.3f s (reference and series %.3f s)  iterations %.3g  skipped %.3g "
            "(%.1f %%, %.3g blocks)  references %llu  recomputed %llu  proven interior %llu\n",
            deep, prepare, static_cast<double>(st.iterations),
            static_cast<double>(st.iterationsSkipped),
            100.0 * static_cast<double>(st.iterationsSkipped) /
                static_cast<double>(
                    std::max<std::uint64_t>(1, st.iterations + st.iterationsSkipped)),
            static_cast<double>(st.blocks), static_cast<unsigned long long>(st.references),
            static_cast<unsigned long long>(st.recomputed),
            static_cast<unsigned long long>(st.interior));
        std::printf(
            "  direct (estimated): %.1f s on one thread, %.1f s on %u  ->  deep is %.0f "
            "times faster; sampled counts differing: %u of %u (the direct loop 128 bits finer "
            "differs in %u)\n\n",
            directOne, directSame, threads, directSame / deep, differ, sampled, unstable);
        std::fflush(stdout);
    }
    return 0;
}
