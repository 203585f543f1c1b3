#include "compute/kernel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#ifndef ZELTO_X87_ASM
#define ZELTO_X87_ASM 0
#endif

// The groupings below are part of the results: every image ever computed depends on them, so
// they must not be "simplified" (and the project never builds with -ffast-math).

namespace {

// Tests up to `count` points of the orbit, starting with the current one (x, y), and returns how
// many of them were inside before the first one outside: `count` when none escaped, and then
// (x, y) is the next point. With detection on, a point that comes back exactly to a saved point
// (Brent's doubling windows) repeats an orbit whose points were all tested inside, so it can
// never escape: `periodic` is set. Exact equality only, so no count changes (+0 and -0 compare
// equal; a zero's sign never changes whether a later point escapes).
template <bool kDetect>
inline std::uint32_t Passes(long double& x, long double& y, const long double cr,
                            const long double ci, std::uint16_t squareCutoff, std::uint32_t count,
                            bool& periodic) {
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double savedX = x;
    long double savedY = y;
    std::uint32_t window = 8;
    std::uint32_t untilSave = window;
    std::uint32_t left = count;  // counts down: one decrement and one branch a pass
    for (;;) {
        const long double yx = y * x;
        const long double ny = (yx + yx) + ci;
        const long double x2 = x * x;
        const long double y2 = y * y;
        // Strict comparisons: a value of exactly 4 is inside; a NaN compares as inside.
        const bool outside = squareCutoff ? ((x2 > four) | (y2 > four)) : ((y2 + x2) > four);
        const long double nx = x2 - (y2 - cr);
        if (outside)
            return count - left;
        x = nx;
        y = ny;
        if (--left == 0)
            return count;
        if constexpr (kDetect) {
            if (__builtin_expect(x == savedX, 0) && y == savedY) {
                periodic = true;
                return count;
            }
            if (--untilSave == 0) {
                savedX = x;
                savedY = y;
                window <<= 1;
                untilSave = window;
            }
        }
    }
}

// Most escaping points leave within this many passes; they never pay for the detection.
constexpr std::uint32_t kPlainPasses = 64;

}  // namespace

std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff) {
    const long double c_r = cr;  // read once: the loops work on copies
    const long double c_i = ci;
    long double x = 0.0L;
    long double y = 0.0L;
    bool periodic = false;
    // Points z_0 .. z_{n-1} are tested; the first one outside gives its index, none gives n. A
    // 16-bit limit of 0 wraps to 65536 passes, as the 16-bit counter does.
    const std::uint32_t total = n == 0 ? 65536u : n;
    const std::uint32_t plain = std::min(total, kPlainPasses);
    const std::uint32_t first = Passes<false>(x, y, c_r, c_i, squareCutoff, plain, periodic);
    if (first < plain)
        return static_cast<std::uint16_t>(first);
    if (plain == total)
        return n;
    const std::uint32_t rest = Passes<true>(x, y, c_r, c_i, squareCutoff, total - plain, periodic);
    if (periodic || rest == total - plain)
        return n;
    return static_cast<std::uint16_t>(plain + rest);
}

namespace {

// One orbit of EscapeCounts: the state of Passes kept between its stretches of passes.
struct Orbit {
    long double x, y, cr, ci;
    long double savedX, savedY;  // NaN during the plain passes: no point compares equal
    long double blockX, blockY;  // the start of the last block run without bailout tests
    std::uint32_t done;          // points tested inside so far; (x, y) is the next one
    std::uint32_t total;         // points to test
    std::uint32_t event;         // value of `done` at which the next bookkeeping is due
    std::uint32_t window;        // 0 during the plain passes
    std::uint32_t savedAt;       // value of `done` when the saved point was taken
    std::size_t pixel;
};

// One pass of Passes for one orbit: whether (x, y) is outside, and the next point.
template <bool kSquare>
[[gnu::always_inline]] inline bool Pass(long double x, long double y, long double cr,
                                        long double ci, long double four, long double& nx,
                                        long double& ny) {
    const long double yx = y * x;
    ny = (yx + yx) + ci;
    const long double x2 = x * x;
    const long double y2 = y * y;
    const bool outside = kSquare ? ((x2 > four) | (y2 > four)) : ((y2 + x2) > four);
    nx = x2 - (y2 - cr);
    return outside;
}

// Up to k passes (k >= 1) of two orbits side by side; stops early when either tested point is
// outside (that orbit's `out` is set and its `done` is its count), and with kDetect when an x
// comes back to its saved value. The other orbit keeps the pass it made.
template <bool kSquare, bool kDetect>
[[gnu::always_inline]] inline void RunTwo(Orbit& a, Orbit& b, std::uint32_t k, bool& outA,
                                          bool& outB) {
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double xa = a.x, ya = a.y, xb = b.x, yb = b.y;
    const long double cra = a.cr, cia = a.ci, crb = b.cr, cib = b.ci;
    const long double sxa = a.savedX, sxb = b.savedX;
    long double nxa, nya, nxb, nyb;
    bool oa, ob;
    std::uint32_t i = 0;
    for (;;) {
        oa = Pass<kSquare>(xa, ya, cra, cia, four, nxa, nya);
        ob = Pass<kSquare>(xb, yb, crb, cib, four, nxb, nyb);
        if (oa | ob)
            break;
        xa = nxa;
        ya = nya;
        xb = nxb;
        yb = nyb;
        if (++i == k)
            break;
        if constexpr (kDetect) {
            if (__builtin_expect((xa == sxa) | (xb == sxb), 0))
                break;
        }
    }
    const bool stopped = oa | ob;
    a.done += i;
    b.done += i;
    if (stopped && !oa) {
        xa = nxa;
        ya = nya;
        ++a.done;
    }
    if (stopped && !ob) {
        xb = nxb;
        yb = nyb;
        ++b.done;
    }
    a.x = xa;
    a.y = ya;
    b.x = xb;
    b.y = yb;
    outA = oa;
    outB = ob;
}

// Blocks of passes without bailout tests (see blocks.md for why no count changes). A block is
// kBlockPasses passes; its end point is tested against the margin instead of each pass's point
// against the bailout, and a block whose end is not safely inside (or not finite) is made again
// pass by pass from its saved start. With detection on, the end of each block is compared with
// the saved point.
constexpr std::uint32_t kBlockPasses = 16;

// |z|^2 at most this: no point of the block that led here can have been outside (blocks.md).
// Exact in float, so the assembly loads it from a float.
constexpr float kBlockMargin = 3.9375f;

// Whether (x, y) is safely inside: false for a NaN or an infinity too.
[[gnu::always_inline]] inline bool SafelyInside(long double x, long double y) {
    return x * x + y * y <= static_cast<long double>(kBlockMargin);
}

// One pass without a bailout test: the same roundings as Pass.
[[gnu::always_inline]] inline void Step(long double& x, long double& y, long double cr,
                                        long double ci) {
    const long double yx = y * x;
    const long double ny = (yx + yx) + ci;
    const long double x2 = x * x;
    const long double y2 = y * y;
    x = x2 - (y2 - cr);
    y = ny;
}

// Up to `blocks` blocks of two orbits; `done` moves by kBlockPasses for each block both ended
// safely inside. Returns true when a block ended outside the margin for either orbit: its start
// is in blockX and blockY, its end in x and y, and `done` stays at its start for both orbits.
template <bool kDetect>
inline bool BlocksTwo(Orbit& a, Orbit& b, std::uint32_t blocks) {
    long double xa = a.x, ya = a.y, xb = b.x, yb = b.y;
    const long double cra = a.cr, cia = a.ci, crb = b.cr, cib = b.ci;
    const long double sxa = a.savedX, sxb = b.savedX;
    bool unsafe = false;
    std::uint32_t made = 0;
    for (;;) {
        a.blockX = xa;
        a.blockY = ya;
        b.blockX = xb;
        b.blockY = yb;
        for (std::uint32_t p = 0; p < kBlockPasses; ++p) {
            Step(xa, ya, cra, cia);
            Step(xb, yb, crb, cib);
        }
        if (!(SafelyInside(xa, ya) & SafelyInside(xb, yb))) {
            unsafe = true;
            break;
        }
        ++made;
        if (made == blocks)
            break;
        if constexpr (kDetect) {
            if (__builtin_expect((xa == sxa) | (xb == sxb), 0))
                break;
        }
    }
    a.done += made * kBlockPasses;
    b.done += made * kBlockPasses;
    a.x = xa;
    a.y = ya;
    b.x = xb;
    b.y = yb;
    return unsafe;
}

// The block that ended outside the margin, made again pass by pass from its start with the
// bailout tests: whether the orbit left in it (then `done` is its count). Otherwise the orbit
// stands at the same end, which the same roundings reach again.
template <bool kSquare>
bool RedoBlock(Orbit& o) {
    if (SafelyInside(o.x, o.y)) {
        o.done += kBlockPasses;  // another orbit's block, not this one's
        return false;
    }
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double x = o.blockX, y = o.blockY, nx, ny;
    for (std::uint32_t p = 0; p < kBlockPasses; ++p) {
        if (Pass<kSquare>(x, y, o.cr, o.ci, four, nx, ny)) {
            o.done += p;
            return true;
        }
        x = nx;
        y = ny;
    }
    o.done += kBlockPasses;
    o.x = x;
    o.y = y;
    return false;
}

// RunTwo for three orbits (any rows): up to k passes side by side, stopping when any tested point
// is outside; the orbits found inside keep the pass they made.
template <bool kSquare, bool kDetect>
[[gnu::always_inline]] inline void RunThree(Orbit* const* o, std::uint32_t k, bool* out) {
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double x[3], y[3], cr[3], ci[3], sx[3], nx[3], ny[3];
    for (int l = 0; l < 3; ++l) {
        x[l] = o[l]->x;
        y[l] = o[l]->y;
        cr[l] = o[l]->cr;
        ci[l] = o[l]->ci;
        sx[l] = o[l]->savedX;
    }
    bool oa[3];
    bool stopped;
    std::uint32_t i = 0;
    for (;;) {
        stopped = false;
        for (int l = 0; l < 3; ++l) {
            oa[l] = Pass<kSquare>(x[l], y[l], cr[l], ci[l], four, nx[l], ny[l]);
            stopped |= oa[l];
        }
        if (stopped)
            break;
        for (int l = 0; l < 3; ++l) {
            x[l] = nx[l];
            y[l] = ny[l];
        }
        if (++i == k)
            break;
        if constexpr (kDetect) {
            if (__builtin_expect((x[0] == sx[0]) | (x[1] == sx[1]) | (x[2] == sx[2]), 0))
                break;
        }
    }
    for (int l = 0; l < 3; ++l) {
        o[l]->done += i;
        if (stopped && !oa[l]) {
            x[l] = nx[l];
            y[l] = ny[l];
            ++o[l]->done;
        }
        o[l]->x = x[l];
        o[l]->y = y[l];
        out[l] = oa[l];
    }
}

// BlocksTwo for three orbits (any rows).
template <bool kDetect>
inline bool BlocksThree(Orbit* const* o, std::uint32_t blocks) {
    long double x[3], y[3], cr[3], ci[3], sx[3];
    for (int l = 0; l < 3; ++l) {
        x[l] = o[l]->x;
        y[l] = o[l]->y;
        cr[l] = o[l]->cr;
        ci[l] = o[l]->ci;
        sx[l] = o[l]->savedX;
    }
    bool unsafe = false;
    std::uint32_t made = 0;
    for (;;) {
        for (int l = 0; l < 3; ++l) {
            o[l]->blockX = x[l];
            o[l]->blockY = y[l];
        }
        for (std::uint32_t p = 0; p < kBlockPasses; ++p) {
            for (int l = 0; l < 3; ++l)
                Step(x[l], y[l], cr[l], ci[l]);
        }
        if (!(SafelyInside(x[0], y[0]) & SafelyInside(x[1], y[1]) & SafelyInside(x[2], y[2]))) {
            unsafe = true;
            break;
        }
        ++made;
        if (made == blocks)
            break;
        if constexpr (kDetect) {
            if (__builtin_expect((x[0] == sx[0]) | (x[1] == sx[1]) | (x[2] == sx[2]), 0))
                break;
        }
    }
    for (int l = 0; l < 3; ++l) {
        o[l]->done += made * kBlockPasses;
        o[l]->x = x[l];
        o[l]->y = y[l];
    }
    return unsafe;
}

#if ZELTO_X87_ASM
// RunTwo in x87 assembly, for two orbits of one row (the same ci). The compiler keeps
// constants on the eight-value register stack and spills the points to memory in 80 bits, and
// an 80-bit store and reload then sits on the critical path of every pass. Here the stack holds
// both points, ci and the bailout 4, [xa ya xb yb ci 4]; cr and the saved points are loaded at
// each use, which nothing waits for. x^2 and y^2 are formed in their own slots from copies
// that then give yx, so a pass is 15 x87 instructions. Each pass forms exactly Pass's values
// (the operands of a sum or product may be swapped: that changes no bit). An orbit found
// outside leaves at once; the other one has then made the same number of passes (lane a) or
// one more (lane b: it is tested after a).
struct TwoOrbits {
    long double ci, cra, crb, sxa, sxb, xa, ya, xb, yb;
    float four;
};

// clang-format off
// Offsets in TwoOrbits (16 bytes a long double).
#define ZELTO_CI   "0"
#define ZELTO_CRA  "16"
#define ZELTO_CRB  "32"
#define ZELTO_SXA  "48"
#define ZELTO_SXB  "64"
#define ZELTO_XA   "80"
#define ZELTO_YA   "96"
#define ZELTO_XB   "112"
#define ZELTO_YB   "128"
#define ZELTO_FOUR "144"

// One orbit's pass, its x at st(X) and y at st(X+1) of the six values (XK is X + k, YK is
// X + 1 + k): copies of y and x square the slots, their product then becomes ny on top.
#define ZELTO_PASS_HEAD(Y, Y2, X1, X2)       \
    "fld %%st(" Y ")\n\t"                    \
    "fmul %%st, %%st(" Y2 ")\n\t"            \
    "fld %%st(" X1 ")\n\t"                   \
    "fmul %%st, %%st(" X2 ")\n\t"            \
    "fmulp %%st, %%st(1)\n\t"                \
    "fadd %%st(0), %%st\n\t"                 \
    "fadd %%st(5), %%st\n\t"
// ny on top, x^2 at st(X1), y^2 at st(Y1); the bailout ends at st(7) once a copy is pushed.
#define ZELTO_PASS_CIRCLE(X1, Y2, OUT)       \
    "fld %%st(" X1 ")\n\t"                   \
    "fadd %%st(" Y2 "), %%st\n\t"            \
    "fcomip %%st(7), %%st\n\t"               \
    "ja " OUT "\n\t"
#define ZELTO_PASS_SQUARE(X1, Y2, OUT)       \
    "fld %%st(" X1 ")\n\t"                   \
    "fcomip %%st(7), %%st\n\t"               \
    "ja " OUT "\n\t"                         \
    "fld %%st(" Y2 ")\n\t"                   \
    "fcomip %%st(7), %%st\n\t"               \
    "ja " OUT "\n\t"
// Only st(0) is ever the destination of a subtraction, so fsubr means what it says in both
// syntaxes.
#define ZELTO_PASS_TAIL(X2, Y1, Y2, CR)      \
    "fldt " CR "(%[m])\n\t"                  \
    "fsubr %%st(" Y2 "), %%st\n\t"           \
    "fsubr %%st(" X2 "), %%st\n\t"           \
    "fstp %%st(" X2 ")\n\t"                  \
    "fstp %%st(" Y1 ")\n\t"

#define ZELTO_LOAD                           \
    "flds " ZELTO_FOUR "(%[m])\n\t"          \
    "fldt " ZELTO_CI "(%[m])\n\t"            \
    "fldt " ZELTO_YB "(%[m])\n\t"            \
    "fldt " ZELTO_XB "(%[m])\n\t"            \
    "fldt " ZELTO_YA "(%[m])\n\t"            \
    "fldt " ZELTO_XA "(%[m])\n\t"
#define ZELTO_POP "fstp %%st(0)\n\t"
#define ZELTO_LANE_A(TEST)                                                                   \
    ZELTO_PASS_HEAD("1", "2", "1", "2") TEST ZELTO_PASS_TAIL("2", "2", "3", ZELTO_CRA)
#define ZELTO_LANE_B(TEST)                                                                   \
    ZELTO_PASS_HEAD("3", "4", "3", "4") TEST ZELTO_PASS_TAIL("4", "4", "5", ZELTO_CRB)
#define ZELTO_STEP                           \
    "decl %[k]\n\t"                          \
    "jz 9f\n\t"
// An x equal to its saved value ends the stretch (an unordered compare sets ZF and PF).
#define ZELTO_DETECT                         \
    "fldt " ZELTO_SXA "(%[m])\n\t"           \
    "fucomip %%st(1), %%st\n\t"              \
    "jne 1f\n\t"                             \
    "jnp 9f\n"                               \
    "1:\n\t"                                 \
    "fldt " ZELTO_SXB "(%[m])\n\t"           \
    "fucomip %%st(3), %%st\n\t"              \
    "jne 2f\n\t"                             \
    "jnp 9f\n"                               \
    "2:\n\t"
// The ends: 8, lane a outside ([ny xa^2 ya^2 xb yb ci 4]); 7, lane b outside ([ny xa ya xb^2
// yb^2 ci 4]); 9, the passes made or a saved x met ([xa ya xb yb ci 4]).
#define ZELTO_ENDS                                                                           \
    "8:\n\t" ZELTO_POP ZELTO_POP ZELTO_POP                                                   \
    "fstpt " ZELTO_XB "(%[m])\n\t"                                                         \
    "fstpt " ZELTO_YB "(%[m])\n\t" ZELTO_POP ZELTO_POP                                     \
    "movb $1, %b[w]\n\t"                                                                   \
    "jmp 3f\n"                                                                             \
    "7:\n\t" ZELTO_POP                                                                       \
    "fstpt " ZELTO_XA "(%[m])\n\t"                                                         \
    "fstpt " ZELTO_YA "(%[m])\n\t" ZELTO_POP ZELTO_POP ZELTO_POP ZELTO_POP                 \
    "movb $2, %b[w]\n\t"                                                                   \
    "jmp 3f\n"                                                                             \
    "9:\n\t"                                                                                 \
    "fstpt " ZELTO_XA "(%[m])\n\t"                                                         \
    "fstpt " ZELTO_YA "(%[m])\n\t"                                                         \
    "fstpt " ZELTO_XB "(%[m])\n\t"                                                         \
    "fstpt " ZELTO_YB "(%[m])\n\t" ZELTO_POP ZELTO_POP                                     \
    "movb $0, %b[w]\n"                                                                     \
    "3:\n\t"
#define ZELTO_ASM(TEST_A, TEST_B, DETECT)                                                    \
    asm(ZELTO_LOAD "0:\n\t" ZELTO_LANE_A(TEST_A) ZELTO_LANE_B(TEST_B) ZELTO_STEP DETECT      \
        "jmp 0b\n\t" ZELTO_ENDS                                                            \
        : [k] "+r"(left), [w] "=&q"(which)                                                 \
        : [m] "r"(&m)                                                                      \
        : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",      \
          "st(7)")
// clang-format on

template <bool kSquare, bool kDetect>
[[gnu::always_inline]] inline void RunTwoAsm(Orbit& a, Orbit& b, std::uint32_t k, bool& outA,
                                             bool& outB) {
    TwoOrbits m{a.ci, a.cr, b.cr, a.savedX, b.savedX, a.x, a.y, b.x, b.y, 4.0f};
    std::uint32_t left = k;
    unsigned char which;
    if constexpr (kSquare && kDetect)
        ZELTO_ASM(ZELTO_PASS_SQUARE("1", "2", "8f"), ZELTO_PASS_SQUARE("3", "4", "7f"),
                  ZELTO_DETECT);
    else if constexpr (kSquare)
        ZELTO_ASM(ZELTO_PASS_SQUARE("1", "2", "8f"), ZELTO_PASS_SQUARE("3", "4", "7f"), "");
    else if constexpr (kDetect)
        ZELTO_ASM(ZELTO_PASS_CIRCLE("1", "3", "8f"), ZELTO_PASS_CIRCLE("3", "5", "7f"),
                  ZELTO_DETECT);
    else
        ZELTO_ASM(ZELTO_PASS_CIRCLE("1", "3", "8f"), ZELTO_PASS_CIRCLE("3", "5", "7f"), "");
    // Passes both orbits made; lane a has made one more when lane b was found outside.
    const std::uint32_t i = k - left;
    a.done += i + (which == 2);
    b.done += i;
    if (which != 1) {
        a.x = m.xa;
        a.y = m.ya;
    }
    if (which != 2) {
        b.x = m.xb;
        b.y = m.yb;
    }
    outA = which == 1;
    outB = which == 2;
}

// BlocksTwo in x87 assembly, for two orbits of one row. Without the bailout the stack holds
// [xa ya xb yb ci] and a pass of one orbit is 11 instructions: copies of y and x square their
// slots and give yx, 2yx + ci is formed on top, then y^2 - cr, and the subtraction that leaves
// x^2 - (y^2 - cr) in x's slot pops, so that one store moves ny into y's slot. The same values
// as Step, bit for bit.
struct BlockOrbits {
    long double ci, cra, crb, sxa, sxb, xa, ya, xb, yb, bxa, bya, bxb, byb;
    float margin;
};

// clang-format off
#define ZELTO_B_CI     "0"
#define ZELTO_B_CRA    "16"
#define ZELTO_B_CRB    "32"
#define ZELTO_B_SXA    "48"
#define ZELTO_B_SXB    "64"
#define ZELTO_B_XA     "80"
#define ZELTO_B_YA     "96"
#define ZELTO_B_XB     "112"
#define ZELTO_B_YB     "128"
#define ZELTO_B_BXA    "144"
#define ZELTO_B_BYA    "160"
#define ZELTO_B_BXB    "176"
#define ZELTO_B_BYB    "192"
#define ZELTO_B_MARGIN "208"

// One orbit's pass, its x at st(L) (L1 = L + 1, L2 = L + 2, L3 = L + 3). gas's AT&T syntax
// swaps fsub and fsubr when the destination is not st(0): "fsubrp %st, %st(i)" is the
// instruction that sets st(i) to st(i) - st(0).
#define ZELTO_B_PASS(L1, L2, L3, CR)         \
    "fld %%st(" L1 ")\n\t"                   \
    "fmul %%st, %%st(" L2 ")\n\t"            \
    "fld %%st(" L1 ")\n\t"                   \
    "fmul %%st, %%st(" L2 ")\n\t"            \
    "fmulp %%st, %%st(1)\n\t"                \
    "fadd %%st(0), %%st\n\t"                 \
    "fadd %%st(5), %%st\n\t"                 \
    "fldt " CR "(%[m])\n\t"                  \
    "fsubr %%st(" L3 "), %%st\n\t"           \
    "fsubrp %%st, %%st(" L2 ")\n\t"          \
    "fstp %%st(" L2 ")\n\t"
#define ZELTO_B_PAIR                         \
    ZELTO_B_PASS("1", "2", "3", ZELTO_B_CRA) ZELTO_B_PASS("3", "4", "5", ZELTO_B_CRB)
#define ZELTO_B_FOUR ZELTO_B_PAIR ZELTO_B_PAIR ZELTO_B_PAIR ZELTO_B_PAIR
#define ZELTO_B_BLOCK ZELTO_B_FOUR ZELTO_B_FOUR ZELTO_B_FOUR ZELTO_B_FOUR
#define ZELTO_B_SAVE                         \
    "fld %%st(0)\n\t"                        \
    "fstpt " ZELTO_B_BXA "(%[m])\n\t"        \
    "fld %%st(1)\n\t"                        \
    "fstpt " ZELTO_B_BYA "(%[m])\n\t"        \
    "fld %%st(2)\n\t"                        \
    "fstpt " ZELTO_B_BXB "(%[m])\n\t"        \
    "fld %%st(3)\n\t"                        \
    "fstpt " ZELTO_B_BYB "(%[m])\n\t"
// x^2 + y^2 of the orbit at st(X), st(Y = X + 1) against the margin: out to 8 unless it is at
// most the margin (an unordered compare sets CF too).
#define ZELTO_B_MARGIN_TEST(X, Y1)           \
    "fld %%st(" X ")\n\t"                    \
    "fmul %%st(0), %%st\n\t"                 \
    "fld %%st(" Y1 ")\n\t"                   \
    "fmul %%st(0), %%st\n\t"                 \
    "faddp %%st, %%st(1)\n\t"                \
    "flds " ZELTO_B_MARGIN "(%[m])\n\t"      \
    "fcomip %%st(1), %%st\n\t"               \
    "fstp %%st(0)\n\t"                       \
    "jb 8f\n\t"
#define ZELTO_B_DETECT                       \
    "fldt " ZELTO_B_SXA "(%[m])\n\t"         \
    "fucomip %%st(1), %%st\n\t"              \
    "jne 1f\n\t"                             \
    "jnp 9f\n"                               \
    "1:\n\t"                                 \
    "fldt " ZELTO_B_SXB "(%[m])\n\t"         \
    "fucomip %%st(3), %%st\n\t"              \
    "jne 2f\n\t"                             \
    "jnp 9f\n"                               \
    "2:\n\t"
#define ZELTO_B_ASM(DETECT)                                                                  \
    asm("fldt " ZELTO_B_CI "(%[m])\n\t"                                                     \
        "fldt " ZELTO_B_YB "(%[m])\n\t"                                                     \
        "fldt " ZELTO_B_XB "(%[m])\n\t"                                                     \
        "fldt " ZELTO_B_YA "(%[m])\n\t"                                                     \
        "fldt " ZELTO_B_XA "(%[m])\n"                                                       \
        "0:\n\t" ZELTO_B_SAVE ZELTO_B_BLOCK ZELTO_B_MARGIN_TEST("0", "2")                     \
        ZELTO_B_MARGIN_TEST("2", "4")                                                       \
        "decl %[k]\n\t"                                                                     \
        "jz 9f\n\t" DETECT "jmp 0b\n"                                                       \
        "8:\n\t"                                                                            \
        "movb $1, %b[w]\n\t"                                                                \
        "jmp 3f\n"                                                                          \
        "9:\n\t"                                                                            \
        "movb $0, %b[w]\n"                                                                  \
        "3:\n\t"                                                                            \
        "fstpt " ZELTO_B_XA "(%[m])\n\t"                                                    \
        "fstpt " ZELTO_B_YA "(%[m])\n\t"                                                    \
        "fstpt " ZELTO_B_XB "(%[m])\n\t"                                                    \
        "fstpt " ZELTO_B_YB "(%[m])\n\t"                                                    \
        "fstp %%st(0)\n\t"                                                                  \
        : [k] "+r"(left), [w] "=&q"(which)                                                 \
        : [m] "r"(&m)                                                                      \
        : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",      \
          "st(7)")
// clang-format on

template <bool kDetect>
[[gnu::always_inline]] inline bool BlocksTwoAsm(Orbit& a, Orbit& b, std::uint32_t blocks) {
    BlockOrbits m{a.ci, a.cr, b.cr, a.savedX, b.savedX, a.x,  a.y,
                  b.x,  b.y,  0.0L, 0.0L,     0.0L,     0.0L, kBlockMargin};
    std::uint32_t left = blocks;
    unsigned char which;
    if constexpr (kDetect)
        ZELTO_B_ASM(ZELTO_B_DETECT);
    else
        ZELTO_B_ASM("");
    const std::uint32_t made = blocks - left;
    a.done += made * kBlockPasses;
    b.done += made * kBlockPasses;
    a.x = m.xa;
    a.y = m.ya;
    b.x = m.xb;
    b.y = m.yb;
    a.blockX = m.bxa;
    a.blockY = m.bya;
    b.blockX = m.bxb;
    b.blockY = m.byb;
    return which == 1;
}
// BlocksThree in x87 assembly. Two orbits' points, ci and both cr fill seven of the eight
// registers; three orbits' points leave two, so ci and cr are loaded at each use (an 80-bit load
// that no result waits for) and the stack holds [ya xa yb xb yc xc]. A pass of one orbit is 12
// instructions, 7 of them arithmetic: over ci, a copy of x gives yx, then 2yx, which ci's slot
// takes as 2yx + ci; exchanged with y, that top becomes y^2 and y^2 - cr; exchanged with x, it
// becomes x^2, and the subtraction x^2 - (y^2 - cr) pops into x's slot while ny stays in y's. Three
// chains of about 18 cycles then keep the one arithmetic pipe busy. The same values as Step, bit
// for bit. The loop reads and writes the orbits in place.
static_assert(offsetof(Orbit, x) == 0 && offsetof(Orbit, y) == 16 && offsetof(Orbit, cr) == 32 &&
                  offsetof(Orbit, ci) == 48 && offsetof(Orbit, savedX) == 64 &&
                  offsetof(Orbit, blockX) == 96 && offsetof(Orbit, blockY) == 112,
              "the assembly's offsets");

// clang-format off
// One orbit's pass, its y at st(L) and x at st(L1) (L1 = L + 1, L2 = L + 2), the orbit at
// address O. In gas's AT&T syntax "fsubrp %st, %st(1)" sets st(1) to st(1) - st(0) and
// "fsubp %st, %st(i)" sets st(i) to st(0) - st(i).
#define ZELTO_T_PASS(L1, L2, O)              \
    "fldt 48(%[" O "])\n\t"                  \
    "fld %%st(" L2 ")\n\t"                   \
    "fmul %%st(" L2 "), %%st\n\t"            \
    "fadd %%st(0), %%st\n\t"                 \
    "faddp %%st, %%st(1)\n\t"                \
    "fxch %%st(" L1 ")\n\t"                  \
    "fmul %%st(0), %%st\n\t"                 \
    "fldt 32(%[" O "])\n\t"                  \
    "fsubrp %%st, %%st(1)\n\t"               \
    "fxch %%st(" L2 ")\n\t"                  \
    "fmul %%st(0), %%st\n\t"                 \
    "fsubp %%st, %%st(" L2 ")\n\t"
#define ZELTO_T_TRIPLE ZELTO_T_PASS("1", "2", "a") ZELTO_T_PASS("3", "4", "b") ZELTO_T_PASS("5", "6", "c")
#define ZELTO_T_FOUR ZELTO_T_TRIPLE ZELTO_T_TRIPLE ZELTO_T_TRIPLE ZELTO_T_TRIPLE
#define ZELTO_T_BLOCK ZELTO_T_FOUR ZELTO_T_FOUR ZELTO_T_FOUR ZELTO_T_FOUR
// The block's start, y at st(L) and x at st(L1), into blockY and blockX.
#define ZELTO_T_SAVE1(L, L1, O)              \
    "fld %%st(" L ")\n\t"                    \
    "fstpt 112(%[" O "])\n\t"                \
    "fld %%st(" L1 ")\n\t"                   \
    "fstpt 96(%[" O "])\n\t"
#define ZELTO_T_SAVE ZELTO_T_SAVE1("0", "1", "a") ZELTO_T_SAVE1("2", "3", "b") ZELTO_T_SAVE1("4", "5", "c")
// y^2 + x^2 of the orbit at st(L), st(L + 1), rounded to float, against the margin (0x407c0000
// is 3.9375f): out to 8 unless it is at most the margin. As unsigned integers the bits of
// non-negative floats are in their order and every NaN's lie above an infinity's, so a NaN sum
// (of either sign) is out too.
#define ZELTO_T_MARGIN(L, L2)                \
    "fld %%st(" L ")\n\t"                    \
    "fmul %%st(0), %%st\n\t"                 \
    "fld %%st(" L2 ")\n\t"                   \
    "fmul %%st(0), %%st\n\t"                 \
    "faddp %%st, %%st(1)\n\t"                \
    "fstps (%[s])\n\t"                       \
    "cmpl $0x407c0000, (%[s])\n\t"           \
    "ja 8f\n\t"
// An x equal to its saved value ends the run (an unordered compare sets ZF and PF).
#define ZELTO_T_DETECT1(X1, O, NEXT)         \
    "fldt 64(%[" O "])\n\t"                  \
    "fucomip %%st(" X1 "), %%st\n\t"         \
    "jne " NEXT "f\n\t"                      \
    "jnp 9f\n"                               \
    NEXT ":\n\t"
#define ZELTO_T_DETECT                                                                       \
    ZELTO_T_DETECT1("2", "a", "1") ZELTO_T_DETECT1("4", "b", "2") ZELTO_T_DETECT1("6", "c", "4")
#define ZELTO_T_ASM(DETECT)                                                                  \
    asm("fldt 0(%[c])\n\t"                                                                  \
        "fldt 16(%[c])\n\t"                                                                 \
        "fldt 0(%[b])\n\t"                                                                  \
        "fldt 16(%[b])\n\t"                                                                 \
        "fldt 0(%[a])\n\t"                                                                  \
        "fldt 16(%[a])\n"                                                                   \
        "0:\n\t" ZELTO_T_SAVE ZELTO_T_BLOCK                                                   \
        ZELTO_T_MARGIN("0", "2") ZELTO_T_MARGIN("2", "4") ZELTO_T_MARGIN("4", "6")          \
        "decl %[k]\n\t"                                                                     \
        "jz 9f\n\t" DETECT "jmp 0b\n"                                                       \
        "8:\n\t"                                                                            \
        "movb $1, %b[w]\n\t"                                                                \
        "jmp 3f\n"                                                                          \
        "9:\n\t"                                                                            \
        "movb $0, %b[w]\n"                                                                  \
        "3:\n\t"                                                                            \
        "fstpt 16(%[a])\n\t"                                                                \
        "fstpt 0(%[a])\n\t"                                                                 \
        "fstpt 16(%[b])\n\t"                                                                \
        "fstpt 0(%[b])\n\t"                                                                 \
        "fstpt 16(%[c])\n\t"                                                                \
        "fstpt 0(%[c])\n\t"                                                                 \
        : [k] "+r"(left), [w] "=&q"(which)                                                 \
        : [a] "r"(o[0]), [b] "r"(o[1]), [c] "r"(o[2]), [s] "r"(&sum)                       \
        : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",      \
          "st(7)")
// clang-format on

template <bool kDetect>
[[gnu::always_inline]] inline bool BlocksThreeAsm(Orbit* const* o, std::uint32_t blocks) {
    std::uint32_t left = blocks;
    unsigned char which;
    float sum;
    if constexpr (kDetect)
        ZELTO_T_ASM(ZELTO_T_DETECT);
    else
        ZELTO_T_ASM("");
    const std::uint32_t made = blocks - left;
    for (int l = 0; l < 3; ++l)
        o[l]->done += made * kBlockPasses;
    return which == 1;
}
constexpr bool kHaveAsm = true;
#else
template <bool kDetect>
inline bool BlocksThreeAsm(Orbit* const* o, std::uint32_t blocks) {
    return BlocksThree<kDetect>(o, blocks);
}
template <bool kSquare, bool kDetect>
inline void RunTwoAsm(Orbit& a, Orbit& b, std::uint32_t k, bool& outA, bool& outB) {
    RunTwo<kSquare, kDetect>(a, b, k, outA, outB);
}
template <bool kDetect>
inline bool BlocksTwoAsm(Orbit& a, Orbit& b, std::uint32_t blocks) {
    return BlocksTwo<kDetect>(a, b, blocks);
}
constexpr bool kHaveAsm = false;
#endif

// Whether two orbits share their ci to the last bit.
bool SameRow(const Orbit& a, const Orbit& b) {
    return SameBits(a.ci, b.ci);
}

// RunTwo for an orbit on its own.
template <bool kSquare, bool kDetect>
inline void RunOne(Orbit& a, std::uint32_t k, bool& outA) {
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double x = a.x, y = a.y;
    const long double cr = a.cr, ci = a.ci, sx = a.savedX;
    long double nx, ny;
    bool out;
    std::uint32_t i = 0;
    for (;;) {
        out = Pass<kSquare>(x, y, cr, ci, four, nx, ny);
        if (out)
            break;
        x = nx;
        y = ny;
        if (++i == k)
            break;
        if constexpr (kDetect) {
            if (__builtin_expect(x == sx, 0))
                break;
        }
    }
    a.done += i;
    a.x = x;
    a.y = y;
    outA = out;
}

// BlocksTwo for an orbit on its own.
template <bool kDetect>
inline bool BlocksOne(Orbit& a, std::uint32_t blocks) {
    long double x = a.x, y = a.y;
    const long double cr = a.cr, ci = a.ci, sx = a.savedX;
    bool unsafe = false;
    std::uint32_t made = 0;
    for (;;) {
        a.blockX = x;
        a.blockY = y;
        for (std::uint32_t p = 0; p < kBlockPasses; ++p)
            Step(x, y, cr, ci);
        if (!SafelyInside(x, y)) {
            unsafe = true;
            break;
        }
        ++made;
        if (made == blocks)
            break;
        if constexpr (kDetect) {
            if (__builtin_expect(x == sx, 0))
                break;
        }
    }
    a.done += made * kBlockPasses;
    a.x = x;
    a.y = y;
    return unsafe;
}

// Passes an orbit makes on its own before it takes a lane.
constexpr std::uint32_t kAlonePasses = 16;

// Starts the orbit of pixel `pixel`.
void Begin(Orbit& o, long double cr, long double ci, std::uint32_t total, std::size_t pixel) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const std::uint32_t plain = std::min(total, kPlainPasses);
    o = Orbit{0.0L, 0.0L, cr, ci, nan, nan, 0.0L, 0.0L, 0, total, plain, 0, 0, pixel};
}

std::atomic<std::uint64_t> g_passes{0};

// The bookkeeping of Passes after a stretch: true when the orbit's count is known (and stored).
bool Settle(Orbit& o, bool out, std::uint16_t limit, std::uint16_t* counts, std::uint64_t& passes) {
    if (out) {
        counts[o.pixel] = static_cast<std::uint16_t>(o.done);
        passes += o.done + 1u;
        return true;
    }
    // Exact return to the saved point (NaN before the first save never compares equal); an
    // orbit that has made no pass since the save is only standing on it.
    if (o.done == o.total || (o.done != o.savedAt && o.x == o.savedX && o.y == o.savedY)) {
        counts[o.pixel] = limit;
        passes += o.done;
        return true;
    }
    if (o.done == o.event) {  // the plain passes or a window end: save the point
        o.savedX = o.x;
        o.savedY = o.y;
        o.savedAt = o.done;
        o.window = o.window ? o.window << 1 : kBlockPasses;
        o.event = o.done + std::min(o.window, o.total - o.done);
    }
    return false;
}

template <bool kSquare, bool kAsm>
void Interleaved(const long double* cr, const long double* ci, std::size_t n, std::uint16_t limit,
                 std::uint16_t* counts) {
    const std::uint32_t total = limit == 0 ? 65536u : limit;
    if (n == 0)
        return;
    std::uint64_t passes = 0;
    Orbit o[3];
    std::size_t next = 0;
    // Starts the next pixel's orbit that does not end within its first few passes: those are
    // cheaper alone than through a lane's set-up. False when no pixel is left.
    // The first passes run on locals: most points of a cheap image end there, and never pay
    // for an orbit's state.
    const std::uint32_t alone = std::min({kAlonePasses, kPlainPasses, total});
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    auto start = [&](Orbit& orbit) {
        while (next < n) {
            const std::size_t k = next++;
            const long double c_r = cr[k], c_i = ci[k];
            long double x = 0.0L, y = 0.0L, nx, ny;
            std::uint32_t done = 0;
            bool out;
            for (;;) {
                out = Pass<kSquare>(x, y, c_r, c_i, four, nx, ny);
                if (out)
                    break;
                x = nx;
                y = ny;
                if (++done == alone)
                    break;
            }
            if (out) {
                counts[k] = static_cast<std::uint16_t>(done);
                passes += done + 1u;
            } else if (done == total) {
                counts[k] = limit;
                passes += done;
            } else {
                // Not yet at the end of the plain passes: nothing for Settle to do.
                Begin(orbit, c_r, c_i, total, k);
                orbit.x = x;
                orbit.y = y;
                orbit.done = done;
                return true;
            }
        }
        return false;
    };
    // Three orbits while every lane has one; then the two left, then the last alone.
    bool live[3];
    live[0] = start(o[0]);
    live[1] = live[0] && start(o[1]);
    live[2] = live[1] && start(o[2]);
    Orbit* const three[3] = {&o[0], &o[1], &o[2]};
    while (live[0] && live[1] && live[2]) {
        const std::uint32_t k =
            std::min({o[0].event - o[0].done, o[1].event - o[1].done, o[2].event - o[2].done});
        const bool detect = o[0].window | o[1].window | o[2].window;
        bool out[3];
        if (k >= kBlockPasses) {
            const std::uint32_t blocks = k / kBlockPasses;
            bool unsafe;
            if (detect)
                unsafe =
                    kAsm ? BlocksThreeAsm<true>(three, blocks) : BlocksThree<true>(three, blocks);
            else
                unsafe =
                    kAsm ? BlocksThreeAsm<false>(three, blocks) : BlocksThree<false>(three, blocks);
            for (int l = 0; l < 3; ++l)
                out[l] = unsafe && RedoBlock<kSquare>(o[l]);
        } else if (detect)
            RunThree<kSquare, true>(three, k, out);
        else
            RunThree<kSquare, false>(three, k, out);
        for (int l = 0; l < 3; ++l) {
            if (Settle(o[l], out[l], limit, counts, passes))
                live[l] = start(o[l]);
        }
    }
    // No pixel is left to start: the orbits still running move to the first lanes.
    if (!live[0] || !live[1]) {
        int to = 0;
        for (int l = 0; l < 3; ++l) {
            if (live[l])
                o[to++] = o[l];
        }
        for (int l = 0; l < 3; ++l)
            live[l] = l < to;
    }
    while (live[0] && live[1]) {
        const std::uint32_t k = std::min(o[0].event - o[0].done, o[1].event - o[1].done);
        bool out[2];
        const bool asmLoop = kAsm && SameRow(o[0], o[1]);
        if (k >= kBlockPasses) {
            // Whole blocks; the passes short of a block (at the limit only) come below.
            const bool detect = o[0].window | o[1].window;
            const std::uint32_t blocks = k / kBlockPasses;
            bool unsafe;
            if (detect)
                unsafe = asmLoop ? BlocksTwoAsm<true>(o[0], o[1], blocks)
                                 : BlocksTwo<true>(o[0], o[1], blocks);
            else
                unsafe = asmLoop ? BlocksTwoAsm<false>(o[0], o[1], blocks)
                                 : BlocksTwo<false>(o[0], o[1], blocks);
            out[0] = unsafe && RedoBlock<kSquare>(o[0]);
            out[1] = unsafe && RedoBlock<kSquare>(o[1]);
        } else if (o[0].window | o[1].window)
            asmLoop ? RunTwoAsm<kSquare, true>(o[0], o[1], k, out[0], out[1])
                    : RunTwo<kSquare, true>(o[0], o[1], k, out[0], out[1]);
        else
            asmLoop ? RunTwoAsm<kSquare, false>(o[0], o[1], k, out[0], out[1])
                    : RunTwo<kSquare, false>(o[0], o[1], k, out[0], out[1]);
        for (int l = 0; l < 2; ++l) {
            if (Settle(o[l], out[l], limit, counts, passes))
                live[l] = start(o[l]);
        }
    }
    // The last orbit finishes alone, in blocks too: one chain, but no test a pass.
    for (int l = 0; l < 2; ++l) {
        while (live[l]) {
            bool out;
            const std::uint32_t k = o[l].event - o[l].done;
            if (k >= kBlockPasses) {
                const bool unsafe = o[l].window ? BlocksOne<true>(o[l], k / kBlockPasses)
                                                : BlocksOne<false>(o[l], k / kBlockPasses);
                out = unsafe && RedoBlock<kSquare>(o[l]);
            } else if (o[l].window)
                RunOne<kSquare, true>(o[l], k, out);
            else
                RunOne<kSquare, false>(o[l], k, out);
            live[l] = !Settle(o[l], out, limit, counts, passes);
        }
    }
    g_passes.fetch_add(passes, std::memory_order_relaxed);
}

template <bool kAsm>
void Counts(const long double* cr, const long double* ci, std::size_t n, std::uint16_t limit,
            std::uint16_t squareCutoff, std::uint16_t* counts) {
    if (squareCutoff)
        Interleaved<true, kAsm>(cr, ci, n, limit, counts);
    else
        Interleaved<false, kAsm>(cr, ci, n, limit, counts);
}

}  // namespace

void EscapeCounts(const long double* cr, const long double* ci, std::size_t n, std::uint16_t limit,
                  std::uint16_t squareCutoff, std::uint16_t* counts) {
    Counts<kHaveAsm>(cr, ci, n, limit, squareCutoff, counts);
}

std::uint64_t InterleavedPasses() {
    return g_passes.load(std::memory_order_relaxed);
}

void EscapeCountsPortable(const long double* cr, const long double* ci, std::size_t n,
                          std::uint16_t limit, std::uint16_t squareCutoff, std::uint16_t* counts) {
    Counts<false>(cr, ci, n, limit, squareCutoff, counts);
}

std::uint16_t PixelCount(long double cx, long double cy, std::uint16_t limit,
                         std::uint16_t squareCutoff) {
    if (InMainCardioid(cx, cy) || InPeriod2Bulb(cx, cy))
        return limit;
    return EscapeCount(cx, cy, limit, squareCutoff);
}

void RowCounts(const long double* cr, const long double& ci, std::size_t n, std::uint16_t limit,
               std::uint16_t squareCutoff, std::uint16_t* counts) {
    // The points the closed forms leave to the kernel, gathered.
    long double xs[kRowPixelsMax], ys[kRowPixelsMax];
    std::size_t where[kRowPixelsMax];
    std::uint16_t got[kRowPixelsMax];
    const long double y = ci;
    for (std::size_t first = 0; first < n; first += kRowPixelsMax) {
        const std::size_t last = std::min(n, first + kRowPixelsMax);
        std::size_t m = 0;
        for (std::size_t k = first; k < last; ++k) {
            if (InMainCardioid(cr[k], y) || InPeriod2Bulb(cr[k], y)) {
                counts[k] = limit;
            } else {
                xs[m] = cr[k];
                ys[m] = y;
                where[m++] = k;
            }
        }
        EscapeCounts(xs, ys, m, limit, squareCutoff, got);
        for (std::size_t j = 0; j < m; ++j)
            counts[where[j]] = got[j];
    }
}

int InMainCardioid(long double x, long double y) {
    const long double q = x * x + y * y;
    long double t = -32.0L * q;
    t = t * q;
    t = t - 0.625;
    t = t + 12.0L * q;
    t = t - 4.0L * x;
    t = t + 1.0L;
    return t > 0.0L ? 1 : 0;
}

int InPeriod2Bulb(long double x, long double y) {
    const long double t = (x + 1.0L) * (x + 1.0L) + y * y - 0.0625;
    return t < 0.0L ? 1 : 0;
}
