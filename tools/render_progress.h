// Progress of one image on stderr: a bar redrawn in place on a terminal, otherwise a line at
// each tenth of the rows.
#pragma once

#include <chrono>
#include <cstdint>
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
};
