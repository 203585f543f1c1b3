// What the window remembers between sessions, in the XDG state directory: the images shown, in
// order, with the place reached by Back and Forward, and where the window was. Plain files; a
// missing or damaged one is an empty history.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class ImageHistory {
  public:
    // Older entries go beyond this many.
    static constexpr std::size_t kMaxEntries = 200;

    // Reads the file at the host path (nothing when it is not there).
    explicit ImageHistory(std::string hostFile);

    // The image now shown (a DOS path): the entries after the place go, as in a browser, and
    // it becomes the last; the one at the place again changes nothing.
    void Visit(const std::string& dosPath);
    // Moves the place back or forward; none at either end.
    std::optional<std::string> Back();
    std::optional<std::string> Forward();
    bool CanGoBack() const { return m_place > 0 && !m_entries.empty(); }
    bool CanGoForward() const { return m_place + 1 < m_entries.size(); }
    // The entry at the place; none when the history is empty.
    std::optional<std::string> Current() const;
    const std::vector<std::string>& Entries() const { return m_entries; }
    // Writes the file anew (a new file renamed over the old); false when it cannot.
    bool Save() const;

  private:
    std::string m_file;
    std::vector<std::string> m_entries;
    std::size_t m_place = 0;
};

// The frame's place on the screen and its client area's size.
struct WindowPlace {
    int x = 0, y = 0, cx = 0, cy = 0;
};
std::optional<WindowPlace> ReadWindowPlace(const std::string& hostFile);
bool WriteWindowPlace(const std::string& hostFile, const WindowPlace& place);

// The files in $XDG_STATE_HOME/zelto.
std::string HistoryFile();
std::string WindowPlaceFile();
