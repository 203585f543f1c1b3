#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <optional>

#include "platform/file.h"
#include "platform/xdg.h"

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos)
        return {};
    std::size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

struct Line {
    std::string_view text;  // without its line ending
    std::string_view eol;   // "\n", "\r\n" or empty for a last line without one
};

std::vector<Line> SplitLines(std::string_view data) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t nl = data.find('\n', pos);
        if (nl == std::string_view::npos) {
            // CRs that end the file end its last line, as one would before a LF: they are no
            // part of the value, and a line written after them must not make them one.
            std::string_view last = data.substr(pos);
            while (last.ends_with('\r'))
                last.remove_suffix(1);
            lines.push_back({last, {}});
            break;
        }
        std::size_t end = nl > pos && data[nl - 1] == '\r' ? nl - 1 : nl;
        lines.push_back({data.substr(pos, end - pos), data.substr(end, nl + 1 - end)});
        pos = nl + 1;
    }
    return lines;
}

struct Parsed {
    enum Kind { other, section, key } kind = other;
    std::string_view name;   // section or key name
    std::string_view value;  // of a key
};

Parsed ParseLine(std::string_view text, bool first) {
    if (first && text.starts_with(kBom))
        text.remove_prefix(kBom.size());
    std::string_view t = Trim(text);
    if (t.empty() || t[0] == ';')
        return {};
    if (t[0] == '[') {
        t.remove_prefix(1);
        // A header without its ']' still names a section, as the old readers took it.
        return {Parsed::section, Trim(t.substr(0, t.find(']'))), {}};
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return {};
    std::string_view k = Trim(t.substr(0, eq));
    if (k.empty())
        return {};
    return {Parsed::key, k, Trim(t.substr(eq + 1))};
}

// The whole file; no value when it cannot be read. A missing file reads as empty when
// missingIsEmpty, so a writer can tell "new file" from "unreadable file".
std::optional<std::string> ReadFile(const std::string& path, bool missingIsEmpty) {
    // A FIFO or device in its place is refused, not waited on.
    int error = 0;
    const int fd = OpenRegularHostFile(path, O_RDONLY, &error);
    if (fd < 0) {
        if (missingIsEmpty && error == ENOENT)
            return std::string();
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (r == 0)
            break;
        data.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return data;
}

// Calls f(name, value) for every key of section, in file order, until f returns true.
template <typename F>
void ForEachKey(std::string_view data, std::string_view section, F f) {
    bool inSection = false;
    bool first = true;
    for (const Line& line : SplitLines(data)) {
        Parsed p = ParseLine(line.text, first);
        first = false;
        if (p.kind == Parsed::section) {
            inSection = EqualNoCase(p.name, section);
        } else if (p.kind == Parsed::key && inSection && f(p.name, p.value)) {
            return;
        }
    }
}

std::optional<std::string> Lookup(std::string_view section, std::string_view key,
                                  std::string_view file) {
    auto data = ReadFile(ProfilePath(file), false);
    if (!data)
        return std::nullopt;
    std::optional<std::string> found;
    ForEachKey(*data, Trim(section), [&](std::string_view k, std::string_view v) {
        if (!EqualNoCase(k, Trim(key)))
            return false;
        // A value is a C string to the old callers: it ends at a NUL byte.
        found = std::string(v.substr(0, v.find('\0')));
        return true;
    });
    return found;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t w = ::write(fd, data.data(), data.size());
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
}

// Replaces path by a file holding data so that readers see either the old file or the new one,
// never a part of it, even if the process dies half-way.
bool ReplaceAtomically(std::string path, std::string_view data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Write through a symbolic link (a dotfile manager's), not over it.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path target = fs::canonical(path, ec);
        if (!ec)
            path = target.string();
    }
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
        // 0666 lets the umask decide a new file's permissions, as for any other file.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, data) && (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here does not undo the write.
    std::string dir = fs::path(path).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool HasLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

std::string ProfilePath(std::string_view file) {
    if (file.find('/') != std::string_view::npos)
        return std::string(file);
    return XdgConfigHome() + "/zelto/" + std::string(file);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::size_t size, std::string_view file) {
    std::string v = Lookup(section, key, file).value_or(std::string(def));
    if (v.size() >= size)
        v.resize(size > 0 ? size - 1 : 0);
    return v;
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                         std::string_view file) {
    auto v = Lookup(section, key, file);
    if (!v)
        return def;
    std::string_view s = *v;
    if (s.starts_with('+'))
        s.remove_prefix(1);
    int n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end == s.data())
        return def;
    return n;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view file) {
    section = Trim(section);
    key = Trim(key);
    if (key.empty() || key.find('=') != std::string_view::npos || key[0] == '[' || key[0] == ';' ||
        HasLineBreakOrNul(key) || section.find(']') != std::string_view::npos ||
        HasLineBreakOrNul(section)) {
        return false;
    }
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));

    const std::string path = ProfilePath(file);
    if (file.find('/') == std::string_view::npos) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    }
    const auto old = ReadFile(path, true);
    if (!old)
        return false;

    const std::vector<Line> lines = SplitLines(*old);
    const std::string_view eol = !lines.empty() && !lines[0].eol.empty() ? lines[0].eol : "\n";

    // The key's line, else the last non-blank line of the first section of that name (later
    // copies of the section are left alone), else nothing: a new section goes at the end.
    std::optional<std::size_t> keyLine, sectionEnd;
    std::string_view keyAsWritten;
    bool inSection = false, inFirstCopy = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Parsed p = ParseLine(lines[i].text, i == 0);
        if (p.kind == Parsed::section) {
            inSection = EqualNoCase(p.name, section);
            inFirstCopy = inSection && !sectionEnd;
            if (inFirstCopy)
                sectionEnd = i;
        } else if (inSection && p.kind == Parsed::key && EqualNoCase(p.name, key)) {
            keyLine = i;
            keyAsWritten = p.name;
            break;
        } else if (inFirstCopy && !Trim(lines[i].text).empty()) {
            sectionEnd = i;
        }
    }

    std::string out;
    out.reserve(old->size() + section.size() + key.size() + value.size() + 8);
    auto appendKey = [&] { out.append(key).append("=").append(value).append(eol); };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (keyLine && i == *keyLine) {
            // The text before the key (a BOM, indentation) and the key's spelling stay.
            std::size_t at = static_cast<std::size_t>(keyAsWritten.data() - line.text.data());
            out.append(line.text.substr(0, at)).append(keyAsWritten).append("=").append(value);
            out.append(line.eol);
            continue;
        }
        const bool keyFollows = !keyLine && sectionEnd && i == *sectionEnd;
        const bool sectionFollows = !keyLine && !sectionEnd && i + 1 == lines.size();
        out.append(line.text);
        // Only a last line lacks its ending; it needs one when something now follows it.
        out.append(line.eol.empty() && (keyFollows || sectionFollows) ? eol : line.eol);
        if (keyFollows)
            appendKey();
    }
    if (!keyLine && !sectionEnd) {
        if (!lines.empty() && !Trim(lines.back().text).empty())
            out.append(eol);
        out.append("[").append(section).append("]").append(eol);
        appendKey();
    }
    if (out == *old)
        return true;
    return ReplaceAtomically(path, out);
}

std::vector<ProfileEntry> GetPrivateProfileSection(std::string_view section,
                                                   std::string_view file) {
    std::vector<ProfileEntry> entries;
    auto data = ReadFile(ProfilePath(file), false);
    if (!data)
        return entries;
    ForEachKey(*data, Trim(section), [&](std::string_view k, std::string_view v) {
        for (const ProfileEntry& e : entries) {
            if (EqualNoCase(e.key, k))
                return false;
        }
        entries.push_back({std::string(k), std::string(v.substr(0, v.find('\0')))});
        return false;
    });
    return entries;
}

}  // namespace platform
