// A zoom movie: the frames between two descriptions' regions. Pure arithmetic and texts, so that
// any process computing any frame writes the same description for it.
//
// The motion: frame k is the similarity z -> P + s^k (z - P) applied to the first region, where s
// is the constant zoom factor per frame and P the one point of the plane that keeps its place in
// the picture. That is what looks steady on screen: every frame is the one before, grown by the
// same factor about the same picture point. Each bound then moves as
//     b(k) = b(0) + (b(N-1) - b(0)) * (s^k - 1) / (s^(N-1) - 1),
// which needs no P (it may lie far outside the picture) and becomes a steady pan as s nears 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compute/coordinates.h"
#include "compute/setup.h"
#include "interchange/description.h"

struct ZoomRegion {
    long double minX = 0.0L, minY = 0.0L, maxX = 0.0L, maxY = 0.0L;
};

// The region a set-up computes: its bounds fitted to the image's aspect, as starting the job
// fits them.
ZoomRegion FittedRegion(const ComputeSetup& setup);

// Why the two ends cannot make a zoom (sizes differ, a region without extent); none when they
// can. Both set-ups must have passed the set-up checks.
std::optional<std::string> ZoomPairProblem(const ComputeSetup& from, const ComputeSetup& to);

// Frame names: the prefix and the frame number in 4 or more digits; the longest must still be a
// plain image name.
inline constexpr unsigned kFrameDigits = 4;
inline constexpr unsigned kMaxFrames = 100000;
std::string FrameName(std::string_view prefix, unsigned k);
bool IsValidFramePrefix(std::string_view prefix, unsigned frames);
// The first characters of the first image's name that leave room for the numbers.
std::string DefaultFramePrefix(std::string_view fromName, unsigned frames);

// Depth of frame k: geometric between the two depths, exactly the ends' depths at the ends.
unsigned ZoomDepth(unsigned k, unsigned frames, unsigned fromDepth, unsigned toDepth);
// A band's first count in a frame of that depth: scaled with the depth, rounded down, so that a
// band below the first depth stays below the frame's.
std::uint16_t ScaledBandStart(std::uint16_t start, unsigned fromDepth, unsigned depth);

// A share of the frames: those k with k mod count = index.
struct ZoomShard {
    unsigned index = 0;
    unsigned count = 1;
    bool Has(unsigned k) const { return k % count == index; }
};
// "I/N" with I below N.
std::optional<ZoomShard> ParseShard(std::string_view text);
// The shard of a task of a Slurm job array, from its SLURM_ARRAY_TASK_ID, _COUNT and _MIN (null
// when unset): none outside an array, and an error when the array's indices are no range.
struct ArrayShard {
    std::optional<ZoomShard> shard;
    std::string error;
};
ArrayShard ShardOfArrayTask(const char* taskId, const char* taskCount, const char* taskMin);

class ZoomSequence {
  public:
    // from and to pass ZoomPairProblem; fromDesc gives the colour lines of every frame; frames
    // is at least 2 and prefix valid for that many.
    ZoomSequence(const ComputeSetup& from, const ComputeSetup& to, const Description& fromDesc,
                 unsigned frames, std::string prefix);

    unsigned Frames() const { return m_frames; }
    std::string Name(unsigned k) const { return FrameName(m_prefix, k); }
    // Width of each frame over the width of the one before it.
    long double FactorPerFrame() const;
    ZoomRegion Region(unsigned k) const;
    unsigned Depth(unsigned k) const;
    // The fields of frame k's description: the first and last frames take their ends' texts as
    // given, so that they compute exactly what the ends compute; the others the bounds of
    // Region(k) as "%21.21Lf", or, on a zoom past the 80-bit edge, the full corners of the
    // frames 80-bit numbers do not resolve.
    ComputeSetup Setup(unsigned k) const;
    // Frame k's description file, complete, so that the frame can be computed alone.
    std::string DescriptionText(unsigned k) const;

  private:
    ComputeSetup m_from, m_to;
    Description m_colors;
    unsigned m_frames;
    std::string m_prefix;
    ZoomRegion m_a, m_b;
    long double m_ratio;  // the last width over the first
    unsigned m_fromDepth, m_toDepth;
    // An end computed in deep mode: the path between the ends' full corners, in their precision;
    // a frame 80-bit numbers resolve still takes its 80-bit bounds, the others the full ones.
    std::optional<FullCoordinates> m_deepA, m_deepB;
};
