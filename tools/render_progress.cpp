#include "tools/render_progress.h"

#include "tools/text.h"

namespace {

constexpr auto kBarInterval = std::chrono::milliseconds(100);

std::uint64_t Pixel(const ComputeJob& job) {
    return std::uint64_t{job.row} * job.width + job.column;
}

unsigned Percent(const ComputeJob& job) {
    return job.height ? static_cast<unsigned>(std::uint32_t{job.row} * 100u / job.height) : 0;
}

std::string Duration(double seconds) {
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
        return;
    }
    const unsigned tenth = Percent(job) / 10;
    if (tenth > m_lastTenth) {
        m_lastTenth = tenth;
        m_err << Line(job, false) << '\n' << std::flush;
    }
}

void Progress::End(const ComputeJob& job) {
    if (m_quiet || !m_terminal)
        return;
    m_err << '\r' << Line(job, true) << "\033[K\n" << std::flush;
}

double Progress::Seconds() const {
    return std::chrono::duration<double>(Clock::now() - m_start).count();
}

std::string Progress::Line(const ComputeJob& job, bool bar) const {
    const unsigned percent = Percent(job);
    std::string text = m_name;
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
        const double left =
            static_cast<double>(std::uint64_t{job.width} * job.height - Pixel(job)) / rate;
        text += "  " + Rate(rate) + "  " + Duration(left) + " left";
    }
    return text;
}
