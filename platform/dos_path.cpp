#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/profile.h"
#include "platform/xdg.h"

namespace platform {

namespace {

using Parts = std::vector<std::string>;

// A full DOS path: a drive and the components below its root, "." and ".." already applied.
struct DosName {
    char drive = 'C';
    Parts parts;
};

struct State {
    std::mutex mutex;
    bool loaded = false;
    std::array<std::optional<std::string>, 26> roots;
    std::optional<DosName> current;  // derived from the process's directory when first needed
};

State& TheState() {
    static State state;
    return state;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case folding is ASCII only: bytes of other characters must match exactly.
int CompareNoCase(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Case-insensitive name order, ties broken by byte order, so a listing has one order only.
bool NameBefore(std::string_view a, std::string_view b) {
    int c = CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

// Applies the components of path to parts; ".." stops at the root.
void Append(Parts& parts, std::string_view path, bool (*isSeparator)(char)) {
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string_view part = path.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        pos = end + 1;
    }
}

bool IsSlash(char c) {
    return c == '/';
}

std::string ProcessDirectory() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// A host path made absolute (against the process's directory) and split into components.
Parts HostParts(std::string_view host) {
    Parts parts;
    if (host.empty() || host[0] != '/')
        Append(parts, ProcessDirectory(), IsSlash);
    Append(parts, host, IsSlash);
    return parts;
}

std::string JoinHost(const Parts& parts) {
    std::string out;
    for (const std::string& p : parts)
        out.append("/").append(p);
    return out.empty() ? "/" : out;
}

// A root as stored: absolute, no "." or "..", no trailing '/'. "~" stands for the home directory.
std::optional<std::string> NormalRoot(std::string_view root, bool relativeAllowed) {
    std::string expanded;
    if (root == "~" || root.starts_with("~/")) {
        expanded = HomeDirectory() + std::string(root.substr(1));
        root = expanded;
    }
    if (root.empty() || (root[0] != '/' && !relativeAllowed))
        return std::nullopt;
    return JoinHost(HostParts(root));
}

int Index(char letter) {
    return Upper(letter) - 'A';
}

void Load(State& s) {
    s.roots = {};
    s.roots[Index('C')] = NormalRoot(XdgDataHome() + "/zelto/c", false);
    s.roots[Index('Z')].emplace("/");
    for (const ProfileEntry& e : GetPrivateProfileSection("Drives", "zelto.ini")) {
        std::string_view k = e.key;
        if (k.size() == 2 && k[1] == ':')
            k.remove_suffix(1);
        if (k.size() != 1 || !IsLetter(k[0]))
            continue;
        // An empty value takes the drive away; a relative one means nothing here and is ignored.
        if (e.value.empty()) {
            s.roots[Index(k[0])].reset();
        } else if (auto root = NormalRoot(e.value, false)) {
            s.roots[Index(k[0])] = std::move(root);
        }
    }
    s.current.reset();
    s.loaded = true;
}

State& Loaded() {
    State& s = TheState();
    if (!s.loaded)
        Load(s);
    return s;
}

// The DOS name of a host path: the drive with the longest root above it (the first letter on a
// tie), or no value when no drive covers it.
std::optional<DosName> DosNameOfHost(const State& s, std::string_view host) {
    if (host.empty())
        return std::nullopt;
    Parts path = HostParts(host);
    std::optional<DosName> best;
    std::size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        if (!s.roots[i])
            continue;
        Parts root = HostParts(*s.roots[i]);
        if (root.size() > path.size() || (best && root.size() <= bestLength))
            continue;
        if (!std::equal(root.begin(), root.end(), path.begin()))
            continue;
        best = DosName{static_cast<char>('A' + i), Parts(path.begin() + root.size(), path.end())};
        bestLength = root.size();
    }
    return best;
}

const DosName& Current(State& s) {
    if (!s.current) {
        s.current = DosNameOfHost(s, ProcessDirectory());
        if (!s.current) {
            // The working directory lies outside every drive: start at the first drive's root.
            s.current = DosName{};
            for (int i = 0; i < 26; ++i) {
                if (s.roots[i]) {
                    s.current->drive = static_cast<char>('A' + i);
                    break;
                }
            }
        }
    }
    return *s.current;
}

// The full DOS name a DOS path gives, resolved against the current directory; no value for an
// empty path, a NUL byte, or a drive without a root.
std::optional<DosName> Resolve(State& s, std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    DosName name;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        if (!IsLetter(path[0]))
            return std::nullopt;
        name.drive = Upper(path[0]);
        rest.remove_prefix(2);
        // Drive-relative names use the current directory only on its own drive.
        const DosName& cur = Current(s);
        if ((rest.empty() || !IsSeparator(rest[0])) && cur.drive == name.drive) {
            name.parts = cur.parts;
        }
    } else {
        const DosName& cur = Current(s);
        name.drive = cur.drive;
        if (!IsSeparator(rest[0]))
            name.parts = cur.parts;
    }
    if (!s.roots[Index(name.drive)])
        return std::nullopt;
    Append(name.parts, rest, IsSeparator);
    return name;
}

bool Exists(const std::string& host) {
    struct stat st {};
    return ::lstat(host.c_str(), &st) == 0;
}

std::string Child(const std::string& dir, std::string_view name) {
    std::string out = dir;
    if (out.back() != '/')
        out += '/';
    return out.append(name);
}

// Calls f(name) for every entry of a host directory but "." and ".."; false when it cannot be
// read.
template <typename F>
bool ForEachEntry(const std::string& dir, F f) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    while (const dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..")
            f(n);
    }
    ::closedir(d);
    return true;
}

// The host path of components below a host directory: each existing component matched
// case-insensitively (an exact match first), the rest as written.
std::string MatchBelow(std::string host, const Parts& parts) {
    bool matching = true;
    for (const std::string& part : parts) {
        std::string exact = Child(host, part);
        if (matching && !Exists(exact)) {
            std::optional<std::string> found;
            ForEachEntry(host, [&](std::string_view n) {
                if (CompareNoCase(n, part) == 0 && (!found || NameBefore(n, *found)))
                    found = n;
            });
            if (found) {
                host = Child(host, *found);
                continue;
            }
            matching = false;  // nothing below a missing name can exist
        }
        host = std::move(exact);
    }
    return host;
}

// The host path of a full DOS name.
std::string HostOf(const State& s, const DosName& name) {
    return MatchBelow(*s.roots[Index(name.drive)], name.parts);
}

// A host path as HostPathOf takes it: below the host's root, split at '/' only.
std::optional<std::string> HostFormOf(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;
    Parts parts;
    Append(parts, path, IsSlash);
    return MatchBelow("/", parts);
}

std::string Format(const DosName& name) {
    std::string out{name.drive, ':'};
    for (const std::string& p : name.parts)
        out.append("\\").append(p);
    return name.parts.empty() ? out + "\\" : out;
}

bool IsAbsoluteDos(std::string_view p) {
    return p.size() >= 3 && IsLetter(p[0]) && p[1] == ':' && IsSeparator(p[2]);
}

// A DOS file-name pattern: '*' any run of characters, '?' one character, letters in either case.
bool WildMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// As DOS has it, "NAME.*" also matches a NAME without extension ("*.*" matches every file).
bool DosMatch(std::string_view pattern, std::string_view name) {
    if (WildMatch(pattern, name))
        return true;
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           WildMatch(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace

bool IsHostPath(std::string_view path) {
    return !path.empty() && path[0] == '/';
}

std::optional<std::string> HostPathOf(std::string_view dosPath) {
    if (IsHostPath(dosPath))
        return HostFormOf(dosPath);
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    Loaded();
    auto name = Resolve(s, dosPath);
    if (!name)
        return std::nullopt;
    return HostOf(s, *name);
}

std::string DosPathOf(std::string_view hostPath) {
    if (IsAbsoluteDos(hostPath))
        return std::string(hostPath);
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    auto name = DosNameOfHost(Loaded(), hostPath);
    return name ? Format(*name) : std::string();
}

std::string CurrentDirectory() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    return Format(Current(Loaded()));
}

bool SetCurrentDirectory(std::string_view dosPath) {
    // A host directory becomes current by its DOS name, when a drive reaches it.
    std::optional<std::string> host;
    if (IsHostPath(dosPath) && !(host = HostFormOf(dosPath)))
        return false;
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    auto name = host ? DosNameOfHost(Loaded(), *host) : Resolve(Loaded(), dosPath);
    if (!name)
        return false;
    struct stat st {};
    if (::stat(HostOf(s, *name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    s.current = std::move(*name);
    return true;
}

std::vector<std::string> FindFiles(std::string_view dosPattern) {
    // A host directory's names may hold a backslash: only '/' ends its directory.
    std::size_t cut =
        IsHostPath(dosPattern) ? dosPattern.rfind('/') : dosPattern.find_last_of("\\/");
    std::string_view dir, pattern;
    if (cut != std::string_view::npos) {
        dir = dosPattern.substr(0, cut + 1);
        pattern = dosPattern.substr(cut + 1);
    } else if (dosPattern.size() >= 2 && dosPattern[1] == ':') {
        dir = dosPattern.substr(0, 2);
        pattern = dosPattern.substr(2);
    } else {
        dir = ".";
        pattern = dosPattern;
    }
    if (pattern.empty())
        return {};

    std::string hostDir;
    if (IsHostPath(dir)) {
        const std::optional<std::string> host = HostFormOf(dir);
        if (!host)
            return {};
        hostDir = *host;
    } else {
        State& s = TheState();
        std::lock_guard lock(s.mutex);
        auto name = Resolve(Loaded(), dir);
        if (!name)
            return {};
        hostDir = HostOf(s, *name);
    }
    std::vector<std::string> found;
    ForEachEntry(hostDir, [&](std::string_view n) {
        if (!DosMatch(pattern, n))
            return;
        struct stat st {};
        if (::stat(Child(hostDir, n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            found.emplace_back(n);
    });
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return NameBefore(a, b); });
    return found;
}

std::optional<std::string> FindFirstFile(std::string_view dosPattern) {
    std::vector<std::string> found = FindFiles(dosPattern);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::optional<std::string> DriveRoot(char letter) {
    if (!IsLetter(letter))
        return std::nullopt;
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    return Loaded().roots[Index(letter)];
}

void SetDriveRoot(char letter, std::string hostRoot) {
    if (!IsLetter(letter))
        return;
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    Loaded().roots[Index(letter)] = NormalRoot(hostRoot, true);
}

void ReloadDrives() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    Load(s);
}

}  // namespace platform
