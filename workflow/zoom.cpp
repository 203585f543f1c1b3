#include "workflow/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "color/color_table.h"

namespace {

unsigned ScanUnsigned(const std::string& text) {
    unsigned v = 0;
    return std::sscanf(text.c_str(), "%u", &v) == 1 ? v : 0;
}

std::string FormatUnsigned(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", v);
    return buf;
}

std::string FormatBound(long double v) {
    char field[ImageHeader::kTextSize];
    FormatCoordinate(field, v);
    return field;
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

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}  // namespace

ZoomRegion FittedRegion(const ComputeSetup& setup) {
    ComputeJob job;
    ConvertSetup(setup, job);
    FitToAspect(job);
    return {job.minX, job.minY, job.maxX, job.maxY};
}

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
        const ZoomRegion r = FittedRegion(*s);
        const long double w = r.maxX - r.minX;
        if (!std::isfinite(w) || !(std::fabs(w) > 0.0L) || !std::isfinite(r.maxY - r.minY)) {
            return std::string("the region of ") + (s == &from ? "the first" : "the last") +
                   " image has no width, so no zoom can start or end there";
        }
    }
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
    const long double t = static_cast<long double>(k) / (frames - 1);
    const long double d =
        fromDepth * std::exp(t * std::log(static_cast<long double>(toDepth) / fromDepth));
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
      m_logRatio(std::log((m_b.maxX - m_b.minX) / (m_a.maxX - m_a.minX))),
      m_fromDepth(ScanUnsigned(from.iterationDepth)),
      m_toDepth(ScanUnsigned(to.iterationDepth)) {}

long double ZoomSequence::FactorPerFrame() const {
    return std::exp(m_logRatio / (m_frames - 1));
}

long double ZoomSequence::Weight(unsigned k) const {
    const long double t = static_cast<long double>(k) / (m_frames - 1);
    // (s^k - 1) / (s^(N-1) - 1) with s^k = exp(t L); expm1 keeps it exact for s near 1, where it
    // tends to t.
    if (m_logRatio == 0.0L)
        return t;
    return std::expm1(t * m_logRatio) / std::expm1(m_logRatio);
}

ZoomRegion ZoomSequence::Region(unsigned k) const {
    if (k == 0)
        return m_a;
    if (k >= m_frames - 1)
        return m_b;
    const long double g = Weight(k);
    auto at = [g](long double a, long double b) { return a + (b - a) * g; };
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
    }
    s.iterationDepth = FormatUnsigned(Depth(k));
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
    return FormatDescription(job.header, s.newImageName, table);
}
