#include "workflow/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "color/color_table.h"
#include "compute/deep.h"
#include "compute/mp_kernel.h"
#include "platform/format.h"

namespace {

unsigned ScanUnsigned(const std::string& text) {
    unsigned v = 0;
    return std::sscanf(text.c_str(), "%u", &v) == 1 ? v : 0;
}

std::string FormatBound(long double v) {
    char field[ImageHeader::kTextSize];
    FormatCoordinate(field, v);
    return field;
}

// Every digit of an 80-bit bound, as a corner of a zoom's path.
std::string FormatLong(long double v) {
    char text[96];
    std::snprintf(text, sizeof text, "%.40Le", v);
    return text;
}

FullCoordinates FullOf(const ZoomRegion& r) {
    return FullCoordinates{FormatLong(r.minX), FormatLong(r.minY), FormatLong(r.maxX),
                           FormatLong(r.maxY)};
}

unsigned DigitsOf(unsigned n) {
    unsigned digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// Room the numbers of frames 0 .. frames-1 take in a name.
unsigned NumberDigits(unsigned frames) {
    return std::max(kFrameDigits, DigitsOf(frames > 0 ? frames - 1 : 0));
}

// The powers of the factor per frame and the bounds between the ends are taken in two-part
// numbers (hi + lo, lo below half a unit of hi's last bit) made of +, -, * and / on 80-bit
// values, which every machine rounds alike: each bound is then right to its last bit, and every
// node of a cluster writes the same digits whatever its maths library.
struct Wide {
    long double hi = 0.0L, lo = 0.0L;
};

// |a| not below |b|.
Wide QuickSum(long double a, long double b) {
    const long double s = a + b;
    return {s, b - (s - a)};
}

Wide Sum(long double a, long double b) {
    const long double s = a + b;
    const long double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly: Dekker's product, the 64-bit significands split in halves of 32 bits.
Wide Product(long double a, long double b) {
    auto split = [](long double x, long double& hi, long double& lo) {
        const long double c = 4294967297.0L * x;  // 2^32 + 1
        hi = c - (c - x);
        lo = x - hi;
    };
    long double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const long double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Wide Times(const Wide& x, const Wide& y) {
    Wide p = Product(x.hi, y.hi);
    p.lo += x.hi * y.lo + x.lo * y.hi;
    return QuickSum(p.hi, p.lo);
}

Wide Minus(const Wide& x, long double b) {
    const Wide s = Sum(x.hi, -b);
    return QuickSum(s.hi, s.lo + x.lo);
}

Wide Divide(const Wide& n, long double d) {
    const long double h = n.hi / d;
    const Wide p = Product(h, d);
    return QuickSum(h, ((n.hi - p.hi) - p.lo + n.lo) / d);
}

Wide Power(const Wide& x, unsigned n) {
    Wide result{1.0L, 0.0L};
    for (Wide square = x; n; n >>= 1) {
        if (n & 1)
            result = Times(result, square);
        if (n > 1)
            square = Times(square, square);
    }
    return result;
}

long double Power(long double x, unsigned n) {
    const Wide p = Power(Wide{x, 0.0L}, n);
    return p.hi + p.lo;
}

// The s with s^n = r, for r above 0. Newton's method from 1 + (r - 1) / n, where x^n - r is not
// below 0 (Bernoulli's inequality) and convex: the steps fall monotonically to the root, and the
// first that does not fall ends it. Below 1, so that no power overflows (above, through 1 / r);
// then two steps in two parts.
Wide Root(long double r, unsigned n) {
    if (n <= 1)
        return {r, 0.0L};
    const long double below = r <= 1.0L ? r : 1.0L / r;
    long double x = 1.0L + (below - 1.0L) / n;
    for (int i = 0; i < 400; ++i) {
        const long double p = Power(x, n - 1);
        const long double next = x - (p * x - below) / (n * p);
        if (!(next < x))
            break;
        x = next;
    }
    Wide s{r <= 1.0L ? x : 1.0L / x, 0.0L};
    for (int i = 0; i < 2; ++i) {
        const Wide p = Power(s, n - 1);
        const Wide f = Minus(Times(p, s), r);
        s = QuickSum(s.hi, s.lo - (f.hi + f.lo) / (n * p.hi));
    }
    return s;
}

// a + (b - a) * g, rounded once.
long double Between(long double a, long double b, const Wide& g) {
    const Wide d = Sum(b, -a);
    Wide p = Product(d.hi, g.hi);
    p.lo += d.hi * g.lo + d.lo * g.hi;
    const Wide s = Sum(a, p.hi);
    return s.hi + (s.lo + p.lo);
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}  // namespace

namespace {

// The full corners an end is computed from in deep mode; none for an 80-bit end.
std::optional<FullCoordinates> DeepEnd(const ComputeSetup& setup) {
    ComputeJob job = FittedJob(setup);
    SetStartValues(job);
    return DeepCornersFor(setup, job);
}

}  // namespace

ZoomRegion FittedRegion(const ComputeSetup& setup) {
    ComputeJob job = FittedJob(setup);
    SetStartValues(job);
    DeepCornersFor(setup, job);
    return {job.minX, job.minY, job.maxX, job.maxY};
}

namespace {

bool HasWidth(const ComputeSetup& setup) {
    if (const std::optional<FullCoordinates> deep = DeepEnd(setup)) {
        ComputeJob job = FittedJob(setup);
        return HasExtent(*deep, job);
    }
    const ZoomRegion r = FittedRegion(setup);
    const long double w = r.maxX - r.minX;
    return std::isfinite(w) && std::fabs(w) > 0.0L && std::isfinite(r.maxY - r.minY);
}

}  // namespace

std::optional<std::string> ZoomPairProblem(const ComputeSetup& from, const ComputeSetup& to) {
    const unsigned fw = ScanUnsigned(from.horizontalSize), fh = ScanUnsigned(from.verticalSize);
    const unsigned tw = ScanUnsigned(to.horizontalSize), th = ScanUnsigned(to.verticalSize);
    if (fw != tw || fh != th) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "the two images differ in size (%u x %u and %u x %u): every frame of a "
                      "zoom has one size",
                      fw, fh, tw, th);
        return buf;
    }
    // The factor per frame is a root of the widths' ratio: both must be finite and not zero.
    for (const ComputeSetup* s : {&from, &to}) {
        if (!HasWidth(*s)) {
            return std::string("the region of ") + (s == &from ? "the first" : "the last") +
                   " image has no width, so no zoom can start or end there";
        }
    }
    // A similarity that turns one picture over is no zoom.
    const ZoomRegion a = FittedRegion(from), b = FittedRegion(to);
    bool flipped = (a.maxX > a.minX) != (b.maxX > b.minX) || (a.maxY > a.minY) != (b.maxY > b.minY);
    if (const std::optional<FullCoordinates> da = DeepEnd(from), db = DeepEnd(to); da || db) {
        // Past the 80-bit edge the directions are only seen in the full corners.
        const FullCoordinates fa = da.value_or(FullOf(a)), fb = db.value_or(FullOf(b));
        auto turned = [](const FullCoordinates& c) {
            return FullCoordinates{c.minY, c.minX, c.maxY, c.maxX};
        };
        flipped = WidthRatio(fa, fb) < 0 || WidthRatio(turned(fa), turned(fb)) < 0;
    }
    if (flipped)
        return std::string("one region is the other's mirror image (its bounds run the other way)");
    return std::nullopt;
}

std::string FrameName(std::string_view prefix, unsigned k) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*u", static_cast<int>(kFrameDigits), k);
    return std::string(prefix) + digits;
}

bool IsValidFramePrefix(std::string_view prefix, unsigned frames) {
    if (prefix.size() + NumberDigits(frames) > ImageHeader::kNameSize - 1)
        return false;
    return std::all_of(prefix.begin(), prefix.end(), IsNameChar);
}

std::string DefaultFramePrefix(std::string_view fromName, unsigned frames) {
    const std::size_t room = ImageHeader::kNameSize - 1 - NumberDigits(frames);
    std::string prefix;
    for (char c : fromName.substr(0, room)) {
        if (!IsNameChar(c))
            break;
        prefix += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return prefix;
}

unsigned ZoomDepth(unsigned k, unsigned frames, unsigned fromDepth, unsigned toDepth) {
    if (k == 0 || frames < 2)
        return fromDepth;
    if (k >= frames - 1)
        return toDepth;
    const Wide step = Root(static_cast<long double>(toDepth) / fromDepth, frames - 1);
    const Wide power = Power(step, k);
    const long double d = fromDepth * (power.hi + power.lo);
    return static_cast<unsigned>(std::clamp(std::lround(d), 1L, 65535L));
}

std::uint16_t ScaledBandStart(std::uint16_t start, unsigned fromDepth, unsigned depth) {
    if (fromDepth == 0)
        return start;
    const std::uint64_t scaled = std::uint64_t{start} * depth / fromDepth;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(scaled, 65535));
}

std::optional<ZoomShard> ParseShard(std::string_view text) {
    const std::string t(text);
    unsigned index = 0, count = 0;
    char extra = 0;
    if (t.empty() || t[0] == '/' || t.find_first_not_of("0123456789/") != std::string::npos ||
        std::sscanf(t.c_str(), "%u/%u%c", &index, &count, &extra) != 2 || count == 0 ||
        index >= count)
        return std::nullopt;
    return ZoomShard{index, count};
}

ArrayShard ShardOfArrayTask(const char* taskId, const char* taskCount, const char* taskMin) {
    ArrayShard out;
    if (!taskId || !*taskId)
        return out;
    auto number = [](const char* text, unsigned& v) {
        char extra = 0;
        return text && std::sscanf(text, "%u%c", &v, &extra) == 1;
    };
    unsigned id = 0, count = 0, min = 0;
    if (!number(taskId, id) || !number(taskCount, count) || count == 0 ||
        (taskMin && *taskMin && !number(taskMin, min))) {
        out.error = "SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT make no shard";
        return out;
    }
    // Tasks numbered MIN .. MIN+COUNT-1 take shards 0 .. COUNT-1; an array with steps or gaps
    // would leave frames to nobody.
    if (id < min || id - min >= count) {
        out.error = "the array's task ids are no range from its first (submit --array=0-" +
                    std::to_string(count - 1) + ")";
        return out;
    }
    out.shard = ZoomShard{id - min, count};
    return out;
}

ZoomSequence::ZoomSequence(const ComputeSetup& from, const ComputeSetup& to,
                           const Description& fromDesc, unsigned frames, std::string prefix)
    : m_from(from),
      m_to(to),
      m_colors(fromDesc),
      m_frames(frames),
      m_prefix(std::move(prefix)),
      m_a(FittedRegion(from)),
      m_b(FittedRegion(to)),
      m_ratio((m_b.maxX - m_b.minX) / (m_a.maxX - m_a.minX)),
      m_fromDepth(ScanUnsigned(from.iterationDepth)),
      m_toDepth(ScanUnsigned(to.iterationDepth)) {
    m_deepA = DeepEnd(from);
    m_deepB = DeepEnd(to);
    if (m_deepA || m_deepB) {
        // The path between the full corners; the 80-bit end's are its fitted bounds.
        if (!m_deepA)
            m_deepA = FullOf(m_a);
        if (!m_deepB)
            m_deepB = FullOf(m_b);
        m_ratio = WidthRatio(*m_deepA, *m_deepB);
    }
}

long double ZoomSequence::FactorPerFrame() const {
    const Wide s = Root(m_ratio, m_frames - 1);
    return s.hi + s.lo;
}

ZoomRegion ZoomSequence::Region(unsigned k) const {
    if (k == 0)
        return m_a;
    if (k >= m_frames - 1)
        return m_b;
    // The same weight (s^k - 1) / (s^(N-1) - 1) for every bound; it tends to k / (N-1) as s
    // nears 1, where the difference from 1 is kept whole by the two parts.
    const Wide g = m_ratio == 1.0L
                       ? Divide(Wide{static_cast<long double>(k), 0.0L}, m_frames - 1)
                       : Divide(Minus(Power(Root(m_ratio, m_frames - 1), k), 1.0L), m_ratio - 1.0L);
    auto at = [&g](long double a, long double b) { return Between(a, b, g); };
    return {at(m_a.minX, m_b.minX), at(m_a.minY, m_b.minY), at(m_a.maxX, m_b.maxX),
            at(m_a.maxY, m_b.maxY)};
}

unsigned ZoomSequence::Depth(unsigned k) const {
    return ZoomDepth(k, m_frames, m_fromDepth, m_toDepth);
}

ComputeSetup ZoomSequence::Setup(unsigned k) const {
    ComputeSetup s = k == 0 ? m_from : k >= m_frames - 1 ? m_to : m_from;
    if (k != 0 && k < m_frames - 1) {
        const ZoomRegion r = Region(k);
        s.minXCoord = FormatBound(r.minX);
        s.minYCoord = FormatBound(r.minY);
        s.maxXCoord = FormatBound(r.maxX);
        s.maxYCoord = FormatBound(r.maxY);
        ComputeJob job = FittedJob(s);
        SetStartValues(job);
        if (m_deepA && !PixelsApart(job)) {
            const DeepRegion d = DeepZoomRegion(
                {m_deepA->minX, m_deepA->minY, m_deepA->maxX, m_deepA->maxY},
                {m_deepB->minX, m_deepB->minY, m_deepB->maxX, m_deepB->maxY}, k, m_frames);
            s.minXCoord = d.minX;
            s.minYCoord = d.minY;
            s.maxXCoord = d.maxX;
            s.maxYCoord = d.maxY;
        }
    }
    s.iterationDepth = platform::Format("%u", Depth(k));
    s.newImageName = Name(k);
    s.initialColoring = Name(k);
    return s;
}

std::string ZoomSequence::DescriptionText(unsigned k) const {
    const ComputeSetup s = Setup(k);
    ComputeJob job;
    ConvertSetup(s, job);
    CColorTable table;
    DescriptionColors(m_colors, s.iterationDepth, table);
    const unsigned depth = Depth(k);
    for (int b = 0; b < std::clamp<int>(table.NBands(), 0, CColorTable::kMaxBands); ++b)
        table.Band(b).start = ScaledBandStart(table.Band(b).start, m_fromDepth, depth);
    // A frame past the 80-bit edge keeps its corners whole, and a zoom asked for in deep mode
    // says so in each frame's description.
    const FullCoordinates corners{s.minXCoord, s.minYCoord, s.maxXCoord, s.maxYCoord};
    const bool whole =
        s.deepBox || std::any_of(&corners.minX, &corners.minX + 4, [](const std::string& t) {
            return t.size() >= ImageHeader::kTextSize;
        });
    return FormatDescription(job.header, s.newImageName, table, whole ? &corners : nullptr);
}
