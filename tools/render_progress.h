// Progress of one image on stderr: a bar redrawn in place on a terminal, otherwise a line at
// each tenth of the rows.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "compute/job.h"

class Progress {
  public:
    Progress(std::ostream& err, bool terminal, bool quiet)
        : m_err(err), m_terminal(terminal), m_quiet(quiet) {}

    void Begin(const std::string& name, const ComputeJob& job);
    void Update(const ComputeJob& job);
    // Ends the bar's line, so that what follows starts on a line of its own.
    void End(const ComputeJob& job);

    double Seconds() const;

    // Inside a sequence of images (a zoom): the line starts with the images done of the total,
    // and the time left adds the images still to come at the rate so far. Work is counted in
    // pixels times depth, since deeper images take longer per pixel.
    struct Sequence {
        unsigned done = 0;  // images finished, computed or found complete
        unsigned total = 0;
        double workAfter = 0;      // of the images after this one still to compute
        double workBefore = 0;     // computed in this run before this image
        double secondsBefore = 0;  // the time that took
    };
    void SetSequence(const Sequence& sequence) { m_sequence = sequence; }
    // Ends the sequence's line on a terminal.
    void EndSequence();
    // Clears a line being redrawn, so that a message can take its place.
    void ClearLine();

  private:
    using Clock = std::chrono::steady_clock;

    std::string Line(const ComputeJob& job, bool bar) const;

    std::ostream& m_err;
    bool m_terminal;
    bool m_quiet;
    std::string m_name;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    std::uint64_t m_startPixel = 0;
    unsigned m_lastTenth = 0;
    std::optional<Sequence> m_sequence;
    bool m_lineOpen = false;  // a redrawn line stands without its newline
    Clock::time_point m_lastLine;
};
