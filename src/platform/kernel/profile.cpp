// Profile files: sections of "key=value" lines in files of the Windows
// directory (PlatformWindowsDirectory).
//
// - Only a plain file name names a file: a name with '/' or '\\', or with
//   "..", or "." alone, is refused (reads give the default, writes fail), so
//   no argument reaches outside that directory.
// - Section and key names compare without regard to case; the first section
//   and the first key of a name count. Lines starting with ';' are comments.
// - A write changes only the line of its key (or adds it after the last
//   non-blank line of its section, or adds the section at the end) and keeps
//   every other byte of the file. The file is replaced atomically: a
//   temporary file in the same directory is written, flushed to disk and
//   renamed over the old one. A new file is readable by its owner only
//   (0600); an existing file keeps its mode. A write that cannot be done
//   leaves the old file as it was and returns 0.
// - A file that cannot be read reads as empty.
// - Names and values that would change the file's structure (a line break
//   in any of them, '=' in a key, ']' in a section name) are refused.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"

static std::string g_windowsDirectory;

const char* PlatformWindowsDirectory() {
    const char* dir = getenv("MOIRAY_WINDIR");
    if (dir && dir[0]) {
        g_windowsDirectory = dir;
    } else {
        const char* xdg = getenv("XDG_CONFIG_HOME");
        if (xdg && xdg[0] == '/') { // a relative value is to be ignored
            g_windowsDirectory = std::string(xdg) + "/moiray";
        } else {
            const char* home = getenv("HOME");
            if (!home || !home[0]) {
                struct passwd* pw = getpwuid(getuid());
                home = pw ? pw->pw_dir : nullptr;
            }
            g_windowsDirectory = home && home[0] ? std::string(home) + "/.config/moiray" : std::string();
        }
    }
    while (g_windowsDirectory.size() > 1 && g_windowsDirectory.back() == '/') g_windowsDirectory.pop_back();
    return g_windowsDirectory.c_str();
}

static int PlainFileName(LPCSTR file) {
    if (!file || IS_INTRESOURCE(file) || !file[0]) return 0;
    if (strchr(file, '/') || strchr(file, '\\') || strstr(file, "..")) return 0;
    if (strcmp(file, ".") == 0) return 0;
    return 1;
}

static int ProfilePath(LPCSTR file, std::string* path) {
    if (!PlainFileName(file)) return 0;
    std::string dir = PlatformWindowsDirectory();
    if (dir.empty()) return 0;
    *path = dir + "/" + file;
    return 1;
}

// Whole contents; 0 when the file exists but cannot be read as a file.
// A missing file reads as empty (1).
struct FileKind {
    mode_t mode;
    uid_t owner;
    gid_t group;
};

static int ReadWhole(const std::string& path, std::string* out, int* exists, FileKind* kind) {
    out->clear();
    *exists = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 1 : 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    *exists = 1;
    kind->mode = st.st_mode & 07777;
    kind->owner = st.st_uid;
    kind->group = st.st_gid;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return 0;
        }
        if (n == 0) break;
        out->append(buffer, (size_t)n);
    }
    close(fd);
    return 1;
}

// ---- parsing ----------------------------------------------------------------------

struct Line {
    size_t start;  // offset of the line in the text
    size_t length; // without the line ending
    size_t end;    // offset just past the line ending
};

static std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t stop = nl == std::string::npos ? text.size() : nl;
        size_t length = stop - pos;
        if (length > 0 && text[pos + length - 1] == '\r') length--;
        lines.push_back(Line{pos, length, nl == std::string::npos ? text.size() : nl + 1});
        pos = lines.back().end;
    }
    return lines;
}

static int Blank(char c) { return c == ' ' || c == '\t'; }

static std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && Blank(s[a])) a++;
    while (b > a && Blank(s[b - 1])) b--;
    return s.substr(a, b - a);
}

// "[name]": 1 and the name.
static int SectionLine(const std::string& line, std::string* name) {
    size_t a = 0;
    while (a < line.size() && Blank(line[a])) a++;
    if (a >= line.size() || line[a] != '[') return 0;
    size_t close = line.find(']', a + 1);
    if (close == std::string::npos) return 0;
    *name = Trim(line.substr(a + 1, close - a - 1));
    return 1;
}

// "key=value": 1, the key and the value, blanks around both taken off.
static int KeyLine(const std::string& line, std::string* key, std::string* value, size_t* equals) {
    size_t a = 0;
    while (a < line.size() && Blank(line[a])) a++;
    if (a >= line.size() || line[a] == ';' || line[a] == '[') return 0;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return 0;
    *key = Trim(line.substr(0, eq));
    if (key->empty()) return 0;
    if (value) *value = Trim(line.substr(eq + 1));
    if (equals) *equals = eq;
    return 1;
}

struct Section {
    int found;
    size_t header;    // index of the section line
    size_t firstLine; // first line after the header
    size_t endLine;   // index of the next section's line, or the line count
};

static Section FindSection(const std::string& text, const std::vector<Line>& lines, LPCSTR section) {
    Section s = {0, 0, 0, lines.size()};
    for (size_t i = 0; i < lines.size(); i++) {
        std::string name;
        if (!SectionLine(text.substr(lines[i].start, lines[i].length), &name)) continue;
        if (s.found) {
            s.endLine = i;
            return s;
        }
        if (lstrcmpi(name.c_str(), section) == 0) {
            s.found = 1;
            s.header = i;
            s.firstLine = i + 1;
        }
    }
    return s;
}

// Index of the key's line in the section, or -1.
static long FindKey(const std::string& text, const std::vector<Line>& lines, const Section& s, LPCSTR key,
                    std::string* value) {
    for (size_t i = s.firstLine; i < s.endLine; i++) {
        std::string k;
        if (KeyLine(text.substr(lines[i].start, lines[i].length), &k, value, nullptr) && lstrcmpi(k.c_str(), key) == 0)
            return (long)i;
    }
    return -1;
}

// ---- reading ----------------------------------------------------------------------

static void CopyOut(const std::string& text, LPSTR buffer, INT capacity, INT* copied) {
    size_t n = text.size();
    if (n > (size_t)(capacity - 1)) n = (size_t)(capacity - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    *copied = (INT)n;
}

INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, INT capacity, LPCSTR file) {
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = 0;
    std::string text;
    std::string path;
    int exists = 0;
    FileKind kind = {};
    if (!section || !ProfilePath(file, &path) || !ReadWhole(path, &text, &exists, &kind)) text.clear();
    std::vector<Line> lines = SplitLines(text);
    Section s = section ? FindSection(text, lines, section) : Section{0, 0, 0, 0};

    if (!key) {
        // the names of the section's keys, each ended by a 0, and one more 0;
        // when they do not fit, the last name is cut and the result is capacity - 2
        if (capacity < 2) return 0;
        buffer[1] = 0;
        if (!s.found) return 0;
        std::string names;
        for (size_t i = s.firstLine; i < s.endLine; i++) {
            std::string k;
            if (KeyLine(text.substr(lines[i].start, lines[i].length), &k, nullptr, nullptr)) {
                names += k;
                names.push_back(0);
            }
        }
        if (names.size() + 1 <= (size_t)capacity) {
            memcpy(buffer, names.data(), names.size());
            buffer[names.size()] = 0;
            return (INT)names.size();
        }
        memcpy(buffer, names.data(), (size_t)capacity - 2);
        buffer[capacity - 2] = 0;
        buffer[capacity - 1] = 0;
        return (INT)(capacity - 2);
    }

    INT copied = 0;
    std::string value;
    if (s.found && FindKey(text, lines, s, key, &value) >= 0) {
        CopyOut(value, buffer, capacity, &copied);
        return copied;
    }
    CopyOut(defaultValue && !IS_INTRESOURCE(defaultValue) ? defaultValue : "", buffer, capacity, &copied);
    return copied;
}

// The text of a value is read as a number like this: blanks at the start are
// skipped; a '-' may come next; then decimal digits are read up to the first
// character that is not one; what follows is ignored. Text without such
// digits gives the default. The number is taken modulo 65536, as a 16-bit
// accumulator would hold it, and a negative one as its 16-bit two's
// complement ("-1" gives 65535, "65536" gives 0, "70000" gives 4464).
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    char text[256];
    const char* none = "\x01";
    INT n = GetPrivateProfileString(section, key, none, text, sizeof text, file);
    if (!key || (n == 1 && text[0] == 1)) return (UINT)defaultValue;
    const char* p = text;
    while (Blank(*p)) p++;
    int negative = 0;
    if (*p == '-') {
        negative = 1;
        p++;
    }
    if (*p < '0' || *p > '9') return (UINT)defaultValue;
    UINT value = 0;
    for (; *p >= '0' && *p <= '9'; p++) value = (UINT)(value * 10u + (UINT)(*p - '0'));
    return negative ? (UINT)(0u - value) : value;
}

// ---- writing ----------------------------------------------------------------------

static int MakeDirectory(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = dir.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectory(dir.substr(0, slash))) return 0;
    if (mkdir(dir.c_str(), 0700) == 0) return 1;
    return errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static int WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        done += (size_t)n;
    }
    return 1;
}

static int ReplaceFile(const std::string& path, const std::string& text, int exists, const FileKind& kind) {
    size_t slash = path.rfind('/');
    std::string dir = path.substr(0, slash);
    if (!MakeDirectory(dir)) return 0;
    std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = mkstemp(name.data()); // mode 0600
    if (fd < 0) return 0;
    int ok = WriteAll(fd, text);
    if (ok && exists) {
        // the new file is the old one's: same mode and, where allowed, same owner
        if (fchown(fd, kind.owner, kind.group) != 0) {
            // only a privileged writer can give a file away; the mode still follows
        }
        ok = fchmod(fd, kind.mode) == 0;
    }
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = 0;
    if (ok) ok = rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        unlink(name.data());
        return 0;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 1;
}

static int HasLineBreak(const char* s) { return s && (strchr(s, '\n') || strchr(s, '\r')); }

static BOOL ChangeProfile(const std::string& path, LPCSTR section, LPCSTR key, LPCSTR value) {
    std::string text;
    int exists = 0;
    FileKind kind = {0600, 0, 0};
    if (!ReadWhole(path, &text, &exists, &kind)) return FALSE; // not a file we may replace
    std::vector<Line> lines = SplitLines(text);
    Section s = FindSection(text, lines, section);
    // a new line ends the way its neighbour does (else the first line, else LF)
    auto endingOf = [&](const Line& l, std::string fallback) {
        size_t n = l.end - l.start - l.length;
        return n == 0 ? fallback : text.substr(l.start + l.length, n);
    };
    std::string eol = lines.empty() ? std::string("\n") : endingOf(lines[0], "\n");

    std::string out;
    if (!key) {
        // delete the whole section
        if (!s.found) return TRUE;
        size_t from = lines[s.header].start;
        size_t to = s.endLine < lines.size() ? lines[s.endLine].start : text.size();
        out = text.substr(0, from) + text.substr(to);
    } else {
        std::string ignored;
        long at = s.found ? FindKey(text, lines, s, key, &ignored) : -1;
        if (!value) {
            if (at < 0) return TRUE; // nothing to delete
            const Line& l = lines[(size_t)at];
            out = text.substr(0, l.start) + text.substr(l.end);
        } else if (at >= 0) {
            const Line& l = lines[(size_t)at];
            std::string line = text.substr(l.start, l.length);
            size_t eq = line.find('=');
            std::string lineEnd = text.substr(l.start + l.length, l.end - l.start - l.length);
            out = text.substr(0, l.start) + line.substr(0, eq + 1) + value + lineEnd + text.substr(l.end);
        } else if (s.found) {
            // after the section's last non-blank line
            size_t after = s.header;
            for (size_t i = s.firstLine; i < s.endLine; i++)
                if (!Trim(text.substr(lines[i].start, lines[i].length)).empty()) after = i;
            const Line& l = lines[after];
            eol = endingOf(l, eol);
            std::string insert = std::string(key) + "=" + value + eol;
            if (l.end == l.start + l.length) // the file's last line has no ending
                out = text.substr(0, l.end) + eol + insert + text.substr(l.end);
            else
                out = text.substr(0, l.end) + insert + text.substr(l.end);
        } else {
            if (!lines.empty()) eol = endingOf(lines.back(), eol);
            out = text;
            if (!out.empty() && out.back() != '\n') out += eol;
            if (!lines.empty() && !Trim(text.substr(lines.back().start, lines.back().length)).empty()) out += eol;
            out += "[" + std::string(section) + "]" + eol + key + "=" + value + eol;
        }
    }
    return ReplaceFile(path, out, exists, kind) ? TRUE : FALSE;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    std::string path;
    if (!section || IS_INTRESOURCE(section) || !ProfilePath(file, &path)) return FALSE;
    if ((key && IS_INTRESOURCE(key)) || (value && IS_INTRESOURCE(value))) return FALSE;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return FALSE;
    if (strchr(section, ']') || Trim(section).empty()) return FALSE;
    if (key && (strchr(key, '=') || Trim(key).empty() || Trim(key)[0] == ';' || Trim(key)[0] == '[')) return FALSE;
    // Writers of the same directory take turns (a lock on the directory
    // itself), so that two programs changing different keys at once both
    // keep their change. Readers need no lock: the file is replaced whole.
    std::string dir = path.substr(0, path.rfind('/'));
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        while (flock(dfd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    BOOL ok = ChangeProfile(path, section, key, value);
    if (dfd >= 0) close(dfd); // and with it the lock
    return ok;
}
