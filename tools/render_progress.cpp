/*
 * Turns the position of a running ComputeJob into text for the error stream. Begin notes where and
 * when an image starts, Update decides whether a new line is due, and Line builds the text that
 * Update and End print. Rates and times left are measured from the position noted by Begin, so it
 * has to come before the other two. The m_lineOpen flag records whether a redrawn line still lacks
 * its newline, which EndSequence and ClearLine rely on.
 */
#include "tools/render_progress.h"

#include "platform/format.h"

using platform::Format;

namespace {

constexpr auto kBarInterval = std::chrono::milliseconds(100);
// Off a terminal (a batch system's log), a sequence's images each say when they are done; lines
// within an image only come this far apart.
constexpr auto kSequenceLineInterval = std::chrono::seconds(10);

std::uint64_t Pixel(const ComputeJob& job) {
    return std::uint64_t{job.row} * job.width + job.column;
}

unsigned Percent(const ComputeJob& job) {
    // Rounds down, so 100 appears only once the last row is done: 299 of 600 rows gives 49. A
    // height of 0 gives 0 instead of a division by zero.
    return job.height ? static_cast<unsigned>(std::uint32_t{job.row} * 100u / job.height) : 0;
}

std::string Duration(double seconds) {
    // Rounds to whole seconds before splitting, so 59.6 becomes 1:00 and not 0:60; 3725 becomes
    // 1:02:05.
    const auto s = static_cast<long>(seconds + 0.5);
    if (s >= 3600)
        return Format("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return Format("%ld:%02ld", s / 60, s % 60);
}

std::string Rate(double pixelsPerSecond) {
    if (pixelsPerSecond >= 1e6)
        return Format("%.1f Mpx/s", pixelsPerSecond / 1e6);
    if (pixelsPerSecond >= 1e3)
        return Format("%.1f kpx/s", pixelsPerSecond / 1e3);
    return Format("%.0f px/s", pixelsPerSecond);
}

}  // namespace

void Progress::Begin(const std::string& name, const ComputeJob& job) {
    m_name = name;
    m_start = Clock::now();
    m_lastDraw = {};
    // A resumed image starts past pixel 0; without this, Line would count the earlier pixels as
    // work of this run and overstate the rate.
    m_startPixel = Pixel(job);
    m_lastTenth = Percent(job) / 10;
}

void Progress::Update(const ComputeJob& job) {
    if (m_quiet)
        return;
    const auto now = Clock::now();
    if (m_terminal) {
        if (now - m_lastDraw < kBarInterval)
            return;
        m_lastDraw = now;
        m_err << '\r' << Line(job, true) << "\033[K" << std::flush;
        m_lineOpen = true;
        return;
    }
    const unsigned tenth = Percent(job) / 10;
    if (tenth > m_lastTenth) {
        // The tenth is noted even if the sequence interval then withholds its line, so the next
        // chance comes with the next tenth.
        m_lastTenth = tenth;
        if (m_sequence && now - m_lastLine < kSequenceLineInterval)
            return;
        m_lastLine = now;
        m_err << Line(job, false) << '\n' << std::flush;
    }
}

void Progress::End(const ComputeJob& job) {
    if (m_quiet || !m_terminal)
        return;
    // A sequence keeps its one line until it ends.
    m_err << '\r' << Line(job, true) << "\033[K" << (m_sequence ? "" : "\n") << std::flush;
    m_lineOpen = m_sequence.has_value();
}

void Progress::EndSequence() {
    if (m_lineOpen)
        m_err << '\n' << std::flush;
    m_lineOpen = false;
    m_sequence.reset();
}

void Progress::ClearLine() {
    if (m_lineOpen)
        m_err << "\r\033[K" << std::flush;
    m_lineOpen = false;
}

double Progress::Seconds() const {
    return std::chrono::duration<double>(Clock::now() - m_start).count();
}

std::string Progress::Line(const ComputeJob& job, bool bar) const {
    const unsigned percent = Percent(job);
    std::string text;
    if (m_sequence)
        text = Format("%u/%u frames  ", m_sequence->done, m_sequence->total);
    text += m_name;
    if (bar) {
        constexpr unsigned kWidth = 30;
        const unsigned filled = percent * kWidth / 100;
        text += " [" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "]";
    }
    text += Format(" %3u%%  %u/%u rows", percent, unsigned{job.row}, unsigned{job.height});
    const double seconds = Seconds();
    const auto done = static_cast<double>(Pixel(job) - m_startPixel);
    if (seconds > 0 && done > 0) {
        const double rate = done / seconds;
        const auto rest = static_cast<double>(std::uint64_t{job.width} * job.height - Pixel(job));
        double left = rest / rate;
        if (m_sequence) {
            // A limit of 0 counts as depth 1, which keeps the work above zero. With 1000 pixels
            // left at depth 200, workAfter 300000 and a work rate of 50000 per second, left is
            // 500000 / 50000 = 10 seconds.
            const double depth = job.header.limit ? job.header.limit : 1;
            const double workRate =
                (m_sequence->workBefore + done * depth) / (m_sequence->secondsBefore + seconds);
            left = (rest * depth + m_sequence->workAfter) / workRate;
        }
        text += "  " + Rate(rate) + "  " + Duration(left) + " left";
    }
    return text;
}
