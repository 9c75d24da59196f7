// Profile files: sections of "key=value" lines in files of the Windows
// directory (PlatformWindowsDirectory).
//
// - Only a plain file name names a file: a name with '/' or '\\', or with
//   "..", or "." alone, is refused (reads give the default, writes fail), so
//   no argument reaches outside that directory.
// - Section and key names compare without regard to case or to the blanks
//   around them (in the file and in the call); the first section
//   and the first key of a name count. Lines starting with ';' are comments.
// - A write changes only the line of its key (or adds it after the last
//   non-blank line of its section, or adds the section at the end) and keeps
//   every other byte of the file. The file is replaced atomically: a
//   temporary file in the same directory is written, flushed to disk and
//   renamed over the old one, and the directory is flushed after the
//   rename (a directory that the write has to make, into its parent). A
//   new file is its owner's alone to read and write (0600), and a new
//   directory its owner's alone (0700), whatever the umask; an existing
//   file or directory keeps its mode. A write that cannot be done
//   leaves the old file as it was and returns 0. The temporary files that
//   writers killed in the middle of a write left behind are removed by the
//   next write.
// - Only a regular file of at most 16 MiB is read (opened without blocking,
//   so a FIFO or a device is never waited on). Anything else reads as a
//   missing file, every key giving its default, and a write to it fails and
//   leaves it as it is; a file above the limit is said once on stderr.
// - A symbolic link to a regular file is followed both ways: a write replaces
//   the file it names, in that file's directory, and the link stays. A link
//   that names nothing reads as a missing file and is not written through.
// - A UTF-8 byte-order mark at the start of the file is skipped on reading
//   and kept on writing.
// - Names and values that would change the file's structure (a line break
//   in any of them, '=' in a key, ']' in a section name) are refused.
// - Writers of one directory take turns by a lock on it; a writer waits
//   for the lock at most PlatformProfileLockWait ms (a writer that holds it
//   longer was stopped), and its write then fails and says so on stderr.
// - PlatformWriteProfileKeys makes several writes of keys of one section
//   at once: the file is replaced once, with what the writes one after
//   another would have left, so that a crash leaves all of them or none.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/kernel_internal.h"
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

// What LoadProfile found at a profile's path.
enum {
    PROFILE_READ = 1,        // a regular file, read whole
    PROFILE_MISSING = 0,     // nothing there: reads as empty, a write creates it
    PROFILE_NOT_A_FILE = -1, // a FIFO, device, socket, directory, or unreadable
    PROFILE_TOO_LARGE = -2,  // a regular file above kProfileLimit
};

// No settings file comes near this; a larger one is neither read nor replaced.
static const off_t kProfileLimit = 16 * 1024 * 1024;

struct FileKind {
    mode_t mode;
    uid_t owner;
    gid_t group;
};

// Said once for the life of the process, by the first read or write that
// finds a profile above the limit.
static void SayTooLarge(const std::string& path, long long size) {
    static int said = 0;
    if (said) return;
    said = 1;
    fprintf(stderr, "moiray: %s is %lld bytes, more than a settings file can be; it is neither read nor changed\n",
            path.c_str(), size);
}

// Called by every read and write of a profile. The path is opened without
// blocking, so that a FIFO or a device is never waited on, and only a
// regular file of at most kProfileLimit bytes is read; its contents go to
// *out (one allocation of the file's size) and its mode and owner to *kind.
// The result is one of the PROFILE_ values; only PROFILE_READ fills *out.
static int LoadProfile(const std::string& path, std::string* out, FileKind* kind) {
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? PROFILE_MISSING : PROFILE_NOT_A_FILE;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return PROFILE_NOT_A_FILE;
    }
    if (st.st_size > kProfileLimit) {
        close(fd);
        SayTooLarge(path, (long long)st.st_size);
        return PROFILE_TOO_LARGE;
    }
    kind->mode = st.st_mode & 07777;
    kind->owner = st.st_uid;
    kind->group = st.st_gid;
    // one byte more than fstat said: a read that fills it shows that the file
    // grew meanwhile, and the buffer then grows with it up to the limit
    out->resize((size_t)st.st_size + 1);
    size_t done = 0;
    for (;;) {
        if (done == out->size()) {
            if (done > (size_t)kProfileLimit) {
                close(fd);
                out->clear();
                SayTooLarge(path, (long long)done);
                return PROFILE_TOO_LARGE;
            }
            size_t next = done + (done / 2 < 65536 ? 65536 : done / 2);
            out->resize(next < (size_t)kProfileLimit + 1 ? next : (size_t)kProfileLimit + 1);
        }
        ssize_t n = read(fd, &(*out)[done], out->size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            out->clear();
            return PROFILE_NOT_A_FILE;
        }
        if (n == 0) break;
        done += (size_t)n;
    }
    close(fd);
    out->resize(done);
    return PROFILE_READ;
}

// ---- parsing ----------------------------------------------------------------------
//
// The text is scanned in place, one line at a time, and nothing is kept per
// line, so that a file of millions of short lines costs no more than its bytes.

struct Line {
    size_t start;  // offset of the line in the text
    size_t length; // without the line ending
    size_t end;    // offset just past the line ending
};

// The line that starts at pos, for every scan of the text; 0 past the end.
static int LineAt(std::string_view text, size_t pos, Line* line) {
    if (pos >= text.size()) return 0;
    const void* nl = memchr(text.data() + pos, '\n', text.size() - pos);
    size_t stop = nl ? (size_t)((const char*)nl - text.data()) : text.size();
    size_t length = stop - pos;
    if (length > 0 && text[pos + length - 1] == '\r') length--;
    *line = Line{pos, length, nl ? stop + 1 : text.size()};
    return 1;
}

static std::string_view LineText(std::string_view text, const Line& l) { return text.substr(l.start, l.length); }

static int Blank(char c) { return c == ' ' || c == '\t'; }

static std::string_view Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && Blank(s[a])) a++;
    while (b > a && Blank(s[b - 1])) b--;
    return s.substr(a, b - a);
}

// 1 when a name read from the file is the one asked for, as lstrcmpi
// compares them (a 0 byte in the file's name ends it there).
static int SameName(std::string_view name, LPCSTR wanted, size_t wantedLength) {
    size_t stop = name.find('\0');
    if (stop != std::string_view::npos) name = name.substr(0, stop);
    if (name.size() != wantedLength) return 0; // lstrcmpi tells no two lengths the same
    char small[64];
    if (name.size() >= sizeof small) return lstrcmpi(std::string(name).c_str(), wanted) == 0;
    memcpy(small, name.data(), name.size());
    small[name.size()] = 0;
    return lstrcmpi(small, wanted) == 0;
}

// "[name]": 1 and the name.
static int SectionLine(std::string_view line, std::string_view* name) {
    size_t a = 0;
    while (a < line.size() && Blank(line[a])) a++;
    if (a >= line.size() || line[a] != '[') return 0;
    size_t close = line.find(']', a + 1);
    if (close == std::string_view::npos) return 0;
    *name = Trim(line.substr(a + 1, close - a - 1));
    return 1;
}

// "key=value": 1, the key and the value, blanks around both taken off.
static int KeyLine(std::string_view line, std::string_view* key, std::string_view* value) {
    size_t a = 0;
    while (a < line.size() && Blank(line[a])) a++;
    if (a >= line.size() || line[a] == ';' || line[a] == '[') return 0;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return 0;
    *key = Trim(line.substr(0, eq));
    if (key->empty()) return 0;
    if (value) *value = Trim(line.substr(eq + 1));
    return 1;
}

// Where the lines begin: past the UTF-8 byte-order mark that some editors
// put first. The mark is no part of any line, so a write keeps it in front.
static size_t TextStart(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

struct Section {
    int found;
    Line header;  // the section's line
    size_t first; // offset of the first line after the header
    size_t end;   // offset of the next section's line, or the text's end
};

// Past the empty lines that start at pos, for the scans of a section's
// lines: those lines are no key, and a file may hold millions of them.
static size_t SkipEmptyLines(std::string_view text, size_t pos) {
    for (;;) {
        if (pos < text.size() && text[pos] == '\n')
            pos++;
        else if (pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n')
            pos += 2;
        else
            return pos;
    }
}

// For FindSection: the first line from pos (a line's start) on whose first
// character other than blanks is '[', found by searching for the bracket
// alone; 0 when there is none.
static int NextBracketLine(std::string_view text, size_t pos, Line* line) {
    while (pos < text.size()) {
        const void* hit = memchr(text.data() + pos, '[', text.size() - pos);
        if (!hit) return 0;
        size_t at = (size_t)((const char*)hit - text.data());
        size_t a = at;
        while (a > pos && Blank(text[a - 1])) a--;
        if (a == pos || text[a - 1] == '\n') return LineAt(text, a, line);
        const void* nl = memchr(text.data() + at, '\n', text.size() - at);
        pos = nl ? (size_t)((const char*)nl - text.data()) + 1 : text.size();
    }
    return 0;
}

// The file's last line, for a write that adds a section at the end; 0 when
// there is none.
static int LastLine(std::string_view text, Line* line) {
    size_t start = TextStart(text);
    if (text.size() <= start) return 0;
    size_t stop = text.back() == '\n' ? text.size() - 1 : text.size();
    const void* nl = stop > start ? memrchr(text.data() + start, '\n', stop - start) : nullptr;
    return LineAt(text, nl ? (size_t)((const char*)nl - text.data()) + 1 : start, line);
}

// The section and key names asked for compare without the blanks around
// them, as the file's own names do, so that a name written with blanks is
// found again by the same name.
static Section FindSection(std::string_view text, LPCSTR section) {
    const std::string wanted(Trim(section));
    Section s = {0, {0, 0, 0}, 0, text.size()};
    Line l;
    for (size_t pos = TextStart(text); NextBracketLine(text, pos, &l); pos = l.end) {
        std::string_view name;
        if (!SectionLine(LineText(text, l), &name)) continue;
        if (s.found) {
            s.end = l.start;
            return s;
        }
        if (SameName(name, wanted.c_str(), wanted.size())) {
            s.found = 1;
            s.header = l;
            s.first = l.end;
        }
    }
    return s;
}

// 1 and the key's line in the section (and its value), or 0.
static int FindKey(std::string_view text, const Section& s, LPCSTR key, Line* at, std::string_view* value) {
    Line l;
    const std::string wanted(Trim(key));
    for (size_t pos = SkipEmptyLines(text, s.first); pos < s.end && LineAt(text, pos, &l);
         pos = SkipEmptyLines(text, l.end)) {
        std::string_view k;
        if (KeyLine(LineText(text, l), &k, value) && SameName(k, wanted.c_str(), wanted.size())) {
            *at = l;
            return 1;
        }
    }
    return 0;
}

// ---- reading ----------------------------------------------------------------------

static void CopyOut(std::string_view text, LPSTR buffer, INT capacity, INT* copied) {
    size_t n = text.size();
    if (n > (size_t)(capacity - 1)) n = (size_t)(capacity - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    *copied = (INT)n;
}

INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, INT capacity, LPCSTR file) {
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = 0;
    std::string contents;
    std::string path;
    FileKind kind = {};
    if (!section || !ProfilePath(file, &path) || LoadProfile(path, &contents, &kind) != PROFILE_READ) contents.clear();
    std::string_view text = contents;
    Section s = section ? FindSection(text, section) : Section{0, {0, 0, 0}, 0, 0};

    if (!key) {
        // the names of the section's keys, each ended by a 0, and one more 0;
        // when they do not fit, the last name is cut and the result is capacity - 2
        if (capacity < 2) return 0;
        buffer[1] = 0;
        if (!s.found) return 0;
        size_t used = 0; // bytes of names and their 0s given so far
        Line l;
        for (size_t pos = SkipEmptyLines(text, s.first); pos < s.end && LineAt(text, pos, &l);
             pos = SkipEmptyLines(text, l.end)) {
            std::string_view k;
            if (!KeyLine(LineText(text, l), &k, nullptr)) continue;
            if (used + k.size() + 2 > (size_t)capacity) {
                size_t room = used < (size_t)capacity - 2 ? (size_t)capacity - 2 - used : 0;
                memcpy(buffer + used, k.data(), room);
                buffer[capacity - 2] = 0;
                buffer[capacity - 1] = 0;
                return (INT)(capacity - 2);
            }
            memcpy(buffer + used, k.data(), k.size());
            used += k.size();
            buffer[used++] = 0;
        }
        buffer[used] = 0;
        return (INT)used;
    }

    INT copied = 0;
    std::string_view value;
    Line at;
    if (s.found && FindKey(text, s, key, &at, &value)) {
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

// Flushes a directory's entries to disk: after the rename of a new file
// into it, and after a directory made in it.
static void FlushDirectory(const std::string& dir) {
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

// Called by ReplaceFile before it makes its temporary file, by the writes
// before they lock the directory, and by the single-copy lock (startup.cpp):
// the directory and those above it that are missing are made, each flushed
// into its parent, so that a power cut cannot take away the directory of a
// file whose write has returned. Each one made is its owner's alone, with
// the owner's read, write and search bits whatever the umask took from
// mkdir's 0700 (under a umask of 0277 it would be dr-x------, under 0700
// d---------, and no file could be made in it); when that cannot be done,
// stderr says why and the result is 0. A directory that was there already
// keeps its mode.
int MakeProfileDirectory(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = dir.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeProfileDirectory(dir.substr(0, slash))) return 0;
    if (mkdir(dir.c_str(), 0700) == 0) {
        if (chmod(dir.c_str(), 0700) != 0) {
            fprintf(stderr, "moiray: the folder %s cannot be given its owner's rights (%s)\n", dir.c_str(),
                    strerror(errno));
            return 0;
        }
        FlushDirectory(slash == std::string::npos ? std::string(".")
                       : slash == 0               ? std::string("/")
                                                  : dir.substr(0, slash));
        return 1;
    }
    return errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The new contents of a file as pieces of the old text and of the change,
// written one after another, so that a write never holds a second copy of
// the file.
struct Pieces {
    std::string_view piece[6];
    int count;
};

static void Add(Pieces* p, std::string_view piece) {
    if (!piece.empty()) p->piece[p->count++] = piece;
}

static int WriteAll(int fd, std::string_view text) {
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

// Why the last profile write failed (PlatformProfileWriteFailure).
static int g_writeFailure = PROFILE_WRITE_DONE;

// The failure that errno names, for the write that just failed.
static void FailedWith(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: g_writeFailure = PROFILE_WRITE_NO_ROOM; break;
    case EACCES:
    case EPERM:
    case EROFS: g_writeFailure = PROFILE_WRITE_DENIED; break;
    default: g_writeFailure = PROFILE_WRITE_FAILED; break;
    }
}

int PlatformProfileWriteFailure() { return g_writeFailure; }

static int ReplaceFile(const std::string& path, const Pieces& text, int exists, const FileKind& kind) {
    size_t slash = path.rfind('/');
    std::string dir = path.substr(0, slash);
    if (!MakeProfileDirectory(dir)) {
        FailedWith(errno);
        return 0;
    }
    std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = mkstemp(name.data()); // mode 0600, less what the umask takes
    if (fd < 0) {
        int error = errno;
        // a folder that does not let its owner make files in it (one made
        // under a umask that took the owner's bits, say) is said, not hidden
        if (error == EACCES)
            fprintf(stderr, "moiray: %s was not written: its folder does not let its owner make a file there (%s)\n",
                    path.c_str(), strerror(error));
        FailedWith(error);
        return 0;
    }
    int ok = 1, error = 0;
    for (int i = 0; ok && i < text.count; i++) ok = WriteAll(fd, text.piece[i]);
    if (!ok) error = errno;
    if (ok && exists) {
        // the new file is the old one's: same mode and, where allowed, same owner
        if (fchown(fd, kind.owner, kind.group) != 0) {
            // only a privileged writer can give a file away; the mode still follows
        }
        if (!(ok = fchmod(fd, kind.mode) == 0)) error = errno;
    } else if (ok && fchmod(fd, 0600) != 0) {
        // a new file is its owner's to read and write, whatever the umask
        // took (under 0477 it would be --w-------, never to be read back)
        error = errno;
        fprintf(stderr, "moiray: %s was not written: the new file cannot be given its owner's rights (%s)\n",
                path.c_str(), strerror(error));
        ok = 0;
    }
    if (ok && !(ok = fsync(fd) == 0)) error = errno;
    if (close(fd) != 0 && ok) {
        ok = 0;
        error = errno;
    }
    if (ok && !(ok = rename(name.data(), path.c_str()) == 0)) error = errno;
    if (!ok) {
        unlink(name.data());
        FailedWith(error);
        return 0;
    }
    FlushDirectory(dir);
    return 1;
}

static int HasLineBreak(const char* s) { return s && (strchr(s, '\n') || strchr(s, '\r')); }

// Called by ChangeProfile while its caller holds the lock of the directory
// dfd, once the file there is known to be a regular file or missing, before
// ReplaceFile makes its own temporary file. Every writer holds that lock for
// as long as its temporary file lives, so one found now was left by a writer
// that was killed: each regular file of the user's whose name is
// ReplaceFile's pattern for this file (".NAME." and the six letters or
// digits of mkstemp) is removed. Nothing else is touched.
static void RemoveStaleTemporaries(int dfd, const std::string& name) {
    int listing = dup(dfd);
    if (listing < 0) return;
    DIR* d = fdopendir(listing);
    if (!d) {
        close(listing);
        return;
    }
    std::string prefix = "." + name + ".";
    while (struct dirent* e = readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry.size() != prefix.size() + 6 || entry.substr(0, prefix.size()) != prefix) continue;
        int letters = 1;
        for (char c : entry.substr(prefix.size()))
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) letters = 0;
        struct stat st;
        if (!letters || fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// One change of text as WritePrivateProfileString makes it (key 0: delete
// the section; value 0: delete the key), as pieces of the text and of
// *insert, the change's own text. 0 when there is nothing to change (a
// section or key to delete that is not there).
static int EditPieces(std::string_view text, LPCSTR section, LPCSTR key, LPCSTR value, Pieces* out,
                      std::string* insert) {
    *out = {};
    Section s = FindSection(text, section);
    // a new line ends the way its neighbour does (else the first line, else
    // LF). Only a '\n' ends a line: a last line that stops at a lone CR (a
    // CR LF file cut after its CR) has no ending to copy, and the ending it
    // gains before a new line is the LF that completes its CR LF, so that
    // it reads as before.
    auto endsLine = [&](const Line& l) { return l.end > l.start + l.length && text[l.end - 1] == '\n'; };
    auto endingOf = [&](const Line& l, std::string_view fallback) {
        return endsLine(l) ? text.substr(l.start + l.length, l.end - l.start - l.length) : fallback;
    };
    Line first;
    std::string_view eol = LineAt(text, TextStart(text), &first) ? endingOf(first, "\n") : std::string_view("\n");
    auto completion = [&]() { return text.back() == '\r' ? std::string_view("\n") : eol; };

    if (!key) {
        // delete the whole section
        if (!s.found) return 0;
        Add(out, text.substr(0, s.header.start));
        Add(out, text.substr(s.end));
    } else {
        std::string_view ignored;
        Line at;
        int has = s.found && FindKey(text, s, key, &at, &ignored);
        if (!value) {
            if (!has) return 0; // nothing to delete
            Add(out, text.substr(0, at.start));
            Add(out, text.substr(at.end));
        } else if (has) {
            size_t eq = LineText(text, at).find('=');
            Add(out, text.substr(0, at.start + eq + 1));
            Add(out, value);
            Add(out, text.substr(at.start + at.length));
        } else if (s.found) {
            // after the section's last non-blank line
            Line after = s.header, l;
            for (size_t pos = SkipEmptyLines(text, s.first); pos < s.end && LineAt(text, pos, &l);
                 pos = SkipEmptyLines(text, l.end))
                if (!Trim(LineText(text, l)).empty()) after = l;
            eol = endingOf(after, eol);
            Add(out, text.substr(0, after.end));
            if (!endsLine(after)) Add(out, completion()); // the file's last line has no ending
            *insert = std::string(key) + "=" + value + std::string(eol);
            Add(out, *insert);
            Add(out, text.substr(after.end));
        } else {
            Line last;
            int any = LastLine(text, &last);
            if (any) eol = endingOf(last, eol);
            Add(out, text);
            if (text.size() > TextStart(text) && text.back() != '\n') Add(out, completion());
            if (any && !Trim(LineText(text, last)).empty()) Add(out, eol);
            *insert = "[" + std::string(section) + "]" + std::string(eol) + key + "=" + value + std::string(eol);
            Add(out, *insert);
        }
    }
    return 1;
}

struct Change {
    LPCSTR key;
    LPCSTR value;
};

// The list of PlatformAddProfileKey, until PlatformWriteProfileKeys.
static struct {
    std::vector<std::string> keys, values;
    std::vector<char> deletes; // 1 where the value is 0
    int refused;               // a change was left out (or memory ran out)
} Batch;

// The list as changes (pointing into it), and the list ended: 0 when a
// change was left out or memory ran out.
static int TakeBatch(std::vector<Change>* changes) {
    changes->resize(Batch.keys.size());
    for (size_t i = 0; i < changes->size(); i++)
        (*changes)[i] = {Batch.keys[i].c_str(), Batch.deletes[i] ? nullptr : Batch.values[i].c_str()};
    return !Batch.refused;
}

// From this many changes on, a write makes them in one pass when it can.
enum { OnePassChanges = 2 };

// A name read from the file as a C string: up to a zero byte in it, as the
// reads give it and as SameName compares it.
static std::string CString(std::string_view s) {
    size_t stop = s.find('\0');
    return std::string(stop == std::string_view::npos ? s : s.substr(0, stop));
}

// The key lines of the section, in file order, given to proc (none for a
// missing section): for PlatformReadProfileSection and
// PlatformChangeProfileSection, from one read of the file.
static void GiveSection(std::string_view text, LPCSTR section, ProfileSectionProc proc, void* data) {
    std::vector<std::string> names, values;
    Section s = FindSection(text, section);
    Line l;
    for (size_t pos = s.found ? SkipEmptyLines(text, s.first) : text.size(); pos < s.end && LineAt(text, pos, &l);
         pos = SkipEmptyLines(text, l.end)) {
        std::string_view k, v;
        if (!KeyLine(LineText(text, l), &k, &v)) continue;
        names.push_back(CString(k));
        values.push_back(CString(v));
    }
    std::vector<ProfileKeyLine> lines(names.size());
    for (size_t i = 0; i < names.size(); i++) lines[i] = {names[i].c_str(), values[i].c_str()};
    proc(lines.empty() ? nullptr : lines.data(), (INT)lines.size(), data);
}

// Many changes of distinct keys in one pass over the text, for the long
// lists (a few thousand saved presets): the writes one after another would
// each copy and scan the whole file. What it leaves is what they would
// leave: each key's first line in the section changed or removed, the keys
// that are not there added in order after the section's last non-blank
// line that stays. 0 when it cannot be sure of that (no section yet, two
// changes of one key, a last line without its ending, a line deleted after
// a key was added), and the caller then makes the changes one after
// another; 1 with *out and *changed set.
static int ChangeInOnePass(std::string_view text, LPCSTR section, const Change* changes, int count, std::string* out,
                           int* changed) {
    Section s = FindSection(text, section);
    if (!s.found) return 0;
    // the changes by name, in lstrcmpi's order, for a binary search
    std::vector<std::string> names(count);
    std::vector<int> order(count);
    for (int i = 0; i < count; i++) {
        names[i] = std::string(Trim(changes[i].key));
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return lstrcmpi(names[a].c_str(), names[b].c_str()) < 0; });
    for (int i = 1; i < count; i++)
        if (lstrcmpi(names[order[i - 1]].c_str(), names[order[i]].c_str()) == 0) return 0;
    std::vector<char> done(count, 0);
    auto changeOf = [&](const std::string& name) {
        size_t lo = 0, hi = order.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            int c = lstrcmpi(names[order[mid]].c_str(), name.c_str());
            if (c == 0) return SameName(names[order[mid]], name.c_str(), name.size()) ? order[mid] : -1;
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return -1;
    };

    out->clear();
    out->reserve(text.size() + text.size() / 4 + 64);
    *changed = 0;
    size_t copied = 0; // text before this offset is in *out already
    // the last non-blank line that stays: its ending, and where it ends in *out
    Line after = s.header;
    out->append(text.substr(0, s.header.end));
    copied = s.header.end;
    size_t afterOut = out->size();
    Line l;
    for (size_t pos = SkipEmptyLines(text, s.first); pos < s.end && LineAt(text, pos, &l);
         pos = SkipEmptyLines(text, l.end)) {
        std::string_view k;
        int at = KeyLine(LineText(text, l), &k, nullptr) ? changeOf(CString(k)) : -1;
        if (at >= 0 && done[at]) at = -1; // a later line of the same key stays
        out->append(text.substr(copied, l.start - copied));
        copied = l.start;
        if (at >= 0) {
            done[at] = 1;
            *changed = 1;
            copied = l.end;
            if (!changes[at].value) continue; // the line goes
            size_t eq = LineText(text, l).find('=');
            out->append(text.substr(l.start, eq + 1));
            out->append(changes[at].value);
            out->append(text.substr(l.start + l.length, l.end - l.start - l.length));
        } else {
            out->append(text.substr(l.start, l.end - l.start));
            copied = l.end;
        }
        if (!Trim(LineText(text, l)).empty()) {
            after = l;
            afterOut = out->size();
        }
    }
    // a line deleted after a key was added would have been the added key's
    // neighbour (its line end, its place after blank lines): one by one, then
    int firstAdded = count;
    for (int i = 0; i < count && firstAdded == count; i++)
        if (!done[i] && changes[i].value) firstAdded = i;
    for (int i = firstAdded + 1; i < count; i++)
        if (done[i] && !changes[i].value) return 0;
    std::string added;
    for (int i = 0; i < count; i++) {
        if (done[i] || !changes[i].value) continue;
        if (!(after.end > after.start + after.length && text[after.end - 1] == '\n')) return 0;
        std::string_view eol = text.substr(after.start + after.length, after.end - after.start - after.length);
        added.append(changes[i].key);
        added.append("=");
        added.append(changes[i].value);
        added.append(eol);
    }
    if (!added.empty()) {
        out->insert(afterOut, added);
        *changed = 1;
    }
    out->append(text.substr(copied));
    return 1;
}

// Called by the writes with the path of the file itself (a link already
// followed) and its directory, locked, or -1 when it could not be locked
// (it is not there yet). With a proc (PlatformChangeProfileSection), the
// section as the file holds it goes to proc first, and the changes are those
// it adds (PlatformAddProfileKey). The changes are made to the text one
// after another, and the file is replaced once with the outcome (the last
// change as pieces of the text before it, so that a write of one key never
// holds a second copy of the file); a long list of distinct keys in one
// pass (ChangeInOnePass). TRUE when the file now holds the changes, or when
// there was nothing to change.
static BOOL ChangeProfile(const std::string& path, int lockedDirectory, LPCSTR section, const Change* changes,
                          int count, ProfileSectionProc proc, void* data) {
    std::string contents;
    FileKind kind = {0600, 0, 0};
    int found = LoadProfile(path, &contents, &kind);
    if (found != PROFILE_READ && found != PROFILE_MISSING) { // not a file we may replace
        g_writeFailure = PROFILE_WRITE_FAILED;
        return FALSE;
    }
    std::vector<Change> asked;
    int all = 1; // proc's changes were all taken (a refused one is left out, as PlatformWriteProfileKeys does)
    if (proc) {
        PlatformBeginProfileKeys();
        GiveSection(contents, section, proc, data);
        all = TakeBatch(&asked);
        if (!all) g_writeFailure = PROFILE_WRITE_FAILED;
        changes = asked.data();
        count = (int)asked.size();
        if (count == 0) return all ? TRUE : FALSE;
    }
    if (lockedDirectory >= 0) RemoveStaleTemporaries(lockedDirectory, path.substr(path.rfind('/') + 1));
    int exists = found == PROFILE_READ;
    std::string_view text = contents;
    std::string edited; // the text after the changes before the last
    int changed = 0;
    Pieces out = {};
    if (count >= OnePassChanges && ChangeInOnePass(text, section, changes, count, &edited, &changed)) {
        if (!changed) return all ? TRUE : FALSE;
        Add(&out, edited);
        return ReplaceFile(path, out, exists, kind) && all ? TRUE : FALSE;
    }
    std::string insert; // the text of a change, when it is more than the value
    for (int i = 0; i < count; i++) {
        if (!EditPieces(text, section, changes[i].key, changes[i].value, &out, &insert)) {
            out = {};
            continue;
        }
        changed = 1;
        if (i == count - 1) break;
        std::string next;
        size_t size = 0;
        for (int p = 0; p < out.count; p++) size += out.piece[p].size();
        next.reserve(size);
        for (int p = 0; p < out.count; p++) next.append(out.piece[p]);
        edited.swap(next);
        text = edited;
        out = {};
    }
    if (!changed) return all ? TRUE : FALSE;
    if (out.count == 0) Add(&out, text); // the last change had nothing to do
    return ReplaceFile(path, out, exists, kind) && all ? TRUE : FALSE;
}

// The file a write changes: the profile's path, or the regular file that a
// symbolic link there names, so that the link stays a link. 0 for a link
// that names nothing (it is left alone).
static int WriteTarget(const std::string& path, std::string* target) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        *target = path;
        return 1;
    }
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return 0;
    *target = resolved;
    free(resolved);
    return 1;
}

static int GoodSection(LPCSTR section) {
    return section && !IS_INTRESOURCE(section) && !HasLineBreak(section) && !strchr(section, ']') &&
           !Trim(section).empty();
}

static int GoodChange(LPCSTR key, LPCSTR value) {
    if ((key && IS_INTRESOURCE(key)) || (value && IS_INTRESOURCE(value))) return 0;
    if (HasLineBreak(key) || HasLineBreak(value)) return 0;
    return !key || !(strchr(key, '=') || Trim(key).empty() || Trim(key)[0] == ';' || Trim(key)[0] == '[');
}

int PlatformProfileLockWait = 10000;

// The directory's lock for a write, waited for PlatformProfileLockWait ms
// at most: a writer holds it for the milliseconds of its write (seconds
// at worst, a slow disk's flush), so a lock held longer is a writer that
// was stopped (SIGSTOP, a debugger), and waiting on would hang the
// dialog. 1 when held; 0 when the wait ran out; -1 when the file system
// cannot lock (the write then goes ahead alone, as before locks).
static int LockDirectory(int dfd) {
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (flock(dfd, LOCK_EX | LOCK_NB) == 0) return 1;
        if (errno != EWOULDBLOCK && errno != EINTR) return -1;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= PlatformProfileLockWait) return 0;
        struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

static void SayLockHeld(const std::string& path) {
    fprintf(stderr, "moiray: %s was not written: another program has held its folder's lock for %d s\n", path.c_str(),
            PlatformProfileLockWait / 1000);
}

// The changes, already checked, made to the file of path (or those that
// proc adds, ChangeProfile).
static BOOL WriteChanges(const std::string& path, LPCSTR section, const Change* changes, int count,
                         ProfileSectionProc proc = nullptr, void* data = nullptr) {
    g_writeFailure = PROFILE_WRITE_FAILED;
    std::string target;
    if (!WriteTarget(path, &target)) return FALSE;
    // Writers of the same directory take turns (a lock on the directory
    // itself, made first if it is not there yet), so that two programs
    // changing different keys at once both keep their change. Readers need
    // no lock: the file is replaced whole.
    std::string dir = target.substr(0, target.rfind('/'));
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 && errno == ENOENT) {
        if (MakeProfileDirectory(dir))
            dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        else
            FailedWith(errno);
    }
    int locked = dfd >= 0 ? LockDirectory(dfd) : -1;
    if (locked == 0) {
        SayLockHeld(target);
        close(dfd);
        g_writeFailure = PROFILE_WRITE_LOCKED;
        return FALSE;
    }
    g_writeFailure = PROFILE_WRITE_DONE;
    BOOL ok = ChangeProfile(target, locked > 0 ? dfd : -1, section, changes, count, proc, data);
    if (dfd >= 0) close(dfd); // and with it the lock
    if (ok) g_writeFailure = PROFILE_WRITE_DONE;
    return ok;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    std::string path;
    g_writeFailure = PROFILE_WRITE_FAILED;
    if (!GoodSection(section) || !ProfilePath(file, &path) || !GoodChange(key, value)) return FALSE;
    Change change = {key, value};
    return WriteChanges(path, section, &change, 1);
}

void PlatformReadProfileSection(LPCSTR section, LPCSTR file, ProfileSectionProc proc, void* data) {
    std::string contents, path;
    FileKind kind = {};
    if (!GoodSection(section) || !ProfilePath(file, &path) || LoadProfile(path, &contents, &kind) != PROFILE_READ)
        contents.clear();
    GiveSection(contents, GoodSection(section) ? section : "", proc, data);
}

BOOL PlatformChangeProfileSection(LPCSTR section, LPCSTR file, ProfileSectionProc proc, void* data) {
    std::string path;
    g_writeFailure = PROFILE_WRITE_FAILED;
    if (!proc || !GoodSection(section) || !ProfilePath(file, &path)) return FALSE;
    BOOL ok = WriteChanges(path, section, nullptr, 0, proc, data);
    PlatformBeginProfileKeys();
    return ok;
}

void PlatformBeginProfileKeys() {
    Batch.keys.clear();
    Batch.values.clear();
    Batch.deletes.clear();
    Batch.refused = 0;
}

void PlatformAddProfileKey(LPCSTR key, LPCSTR value) {
    if (!key || !GoodChange(key, value)) {
        Batch.refused = 1;
        return;
    }
    Batch.keys.push_back(key);
    Batch.values.push_back(value ? value : "");
    Batch.deletes.push_back(value ? 0 : 1);
}

BOOL PlatformWriteProfileKeys(LPCSTR section, LPCSTR file) {
    std::string path;
    int all = !Batch.refused;
    BOOL ok = FALSE;
    g_writeFailure = PROFILE_WRITE_FAILED;
    if (GoodSection(section) && ProfilePath(file, &path)) {
        std::vector<Change> changes;
        TakeBatch(&changes);
        ok = changes.empty() ? TRUE : WriteChanges(path, section, changes.data(), (int)changes.size());
        if (ok) g_writeFailure = all ? PROFILE_WRITE_DONE : PROFILE_WRITE_FAILED;
    }
    PlatformBeginProfileKeys();
    return ok && all ? TRUE : FALSE;
}
