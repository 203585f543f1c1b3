/*
 * Keeps the list of visited images and the window's place in text files between sessions.
 * ImageHistory reads its file once, in the constructor; Visit, Back and Forward then change only
 * memory, and nothing reaches the disk until Save. The place is an index that stays below the
 * number of entries, or 0 when there are none, and the other methods index with it unchecked. Both
 * files are written through WriteWhole.
 */
#include "app/history.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/paths.h"
#include "platform/xdg.h"

namespace {

// The line of the entry the place is at starts with this.
constexpr const char* kPlaceMark = "> ";

// Writes text to a new file beside path and renames it over, so that a crash never leaves half
// a file.
bool WriteWhole(const std::string& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // In the same directory, so that the rename stays within one file system; the process id keeps
    // two running programs from sharing one temporary file.
    const std::string tmp = path + ".new." + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Brings a failed write, as on a full disk, to light before the old file is replaced.
        out.flush();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

ImageHistory::ImageHistory(std::string hostFile) : m_file(std::move(hostFile)) {
    std::ifstream in(m_file);
    std::string line;
    std::optional<std::size_t> place;
    while (std::getline(in, line) && m_entries.size() < kMaxEntries) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(kPlaceMark, 0) == 0) {
            line.erase(0, 2);
            // The index this entry is about to take. If the mark stands alone on the last line
            // after 3 entries, the place is 3 and is brought back to 2 below.
            place = m_entries.size();
        }
        if (!line.empty())
            m_entries.push_back(line);
    }
    // A file without a mark puts the place at the newest entry.
    m_place = place.value_or(m_entries.empty() ? 0 : m_entries.size() - 1);
    if (m_place >= m_entries.size())
        m_place = m_entries.empty() ? 0 : m_entries.size() - 1;
}

void ImageHistory::Visit(const std::string& dosPath) {
    // A line per entry: a name with a line break in it is not kept.
    if (dosPath.empty() || dosPath.find_first_of("\r\n") != std::string::npos)
        return;
    if (!m_entries.empty() && EqualsIgnoringCase(m_entries[m_place], dosPath))
        return;
    // With A, B, C, D and the place at B, visiting E cuts the list to A, B and leaves A, B, E with
    // the place at E.
    if (!m_entries.empty())
        m_entries.resize(m_place + 1);
    m_entries.push_back(dosPath);
    if (m_entries.size() > kMaxEntries)
        m_entries.erase(m_entries.begin(),
                        m_entries.begin() + static_cast<long>(m_entries.size() - kMaxEntries));
    // Set after the trimming, which shifts the indexes.
    m_place = m_entries.size() - 1;
}

std::optional<std::string> ImageHistory::Back() {
    if (!CanGoBack())
        return std::nullopt;
    return m_entries[--m_place];
}

std::optional<std::string> ImageHistory::Forward() {
    if (!CanGoForward())
        return std::nullopt;
    return m_entries[++m_place];
}

std::optional<std::string> ImageHistory::Current() const {
    if (m_entries.empty())
        return std::nullopt;
    return m_entries[m_place];
}

bool ImageHistory::Save() const {
    std::string text;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        text += (i == m_place ? kPlaceMark : "") + m_entries[i] + "\n";
    return WriteWhole(m_file, text);
}

std::optional<WindowPlace> ReadWindowPlace(const std::string& hostFile) {
    std::ifstream in(hostFile);
    WindowPlace p;
    if (!(in >> p.x >> p.y >> p.cx >> p.cy))
        return std::nullopt;
    // A size no screen has is a damaged file.
    if (p.cx < 1 || p.cy < 1 || p.cx > 32768 || p.cy > 32768)
        return std::nullopt;
    return p;
}

bool WriteWindowPlace(const std::string& hostFile, const WindowPlace& place) {
    std::ostringstream text;
    text << place.x << ' ' << place.y << ' ' << place.cx << ' ' << place.cy << '\n';
    return WriteWhole(hostFile, text.str());
}

std::string HistoryFile() {
    return platform::XdgStateHome() + "/zelto/history";
}

std::string WindowPlaceFile() {
    return platform::XdgStateHome() + "/zelto/window";
}
