// Fuzz target of the profile file (platform/kernel/profile.cpp) and of what
// the saver reads and writes there.
//
// Feeds: four selector bytes, then any bytes as control.ini. The selectors
// choose one write (a key set, a key deleted or a section deleted), its
// section and key (from a table of the saver's names or from the names the
// file itself holds) and its value.
// Checks: reads into buffers of exactly their capacity stay inside them and
// end in a zero; GetPrivateProfileInt reads the number its text holds; the
// saver's LoadSettings brings every setting into its range; and the write
// keeps every line it did not change, byte for byte and in order (a key set
// changes its own line or adds at most a few lines in one place, a key
// deleted removes its one line, a section deleted removes one block that
// starts at a section line; a refused write changes no byte), reads back
// the value it wrote, and changes no other key's value; and a key write
// with two more at once (PlatformWriteProfileKeys) leaves what the three
// writes one after another leave.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "fuzz_support.h"
#include "password/password.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

// The default of every read: no value of the file is this text.
const char Missing[] = "\x01"
                       "missing";

const char* const SectionNames[] = {"Screen Saver.Moiray", "ScreenSaver", "screen saver.moiray", "windows", "Extra"};
const char* const KeyNames[] = {"Waves", "PWProtected", "Password", "SAVED_0", "SAVED_1", "type", "Delay"};
// nullptr: the key is deleted (the section, for the write that deletes one)
const char* const Values[] = {"7",
                              "",
                              "  padded both ways \t",
                              "a=b;c[d]",
                              "-12x",
                              "65536",
                              nullptr,
                              "x y",
                              "....................................................................."
                              ".........................................................long"};

// The names the file holds: its section lines' names (as the profile
// reads a section line: '[' after blanks, up to the first ']', trimmed).
std::vector<std::string> FileSections(std::string_view text) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < text.size() && names.size() < 16) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        size_t a = line.find_first_not_of(" \t");
        if (a != std::string_view::npos && line[a] == '[') {
            size_t close = line.find(']', a);
            if (close != std::string_view::npos) {
                std::string_view name = line.substr(a + 1, close - a - 1);
                while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
                names.emplace_back(name.substr(0, name.find('\0')));
            }
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return names;
}

// The key names of a section, as the profile lists them (key 0).
std::vector<std::string> SectionKeys(const char* section) {
    std::vector<char> buffer(4096);
    INT n = GetPrivateProfileString(section, nullptr, "", buffer.data(), (INT)buffer.size(), "control.ini");
    std::vector<std::string> keys;
    for (INT i = 0; i < n && keys.size() < 16;) {
        keys.emplace_back(buffer.data() + i);
        i += (INT)keys.back().size() + 1;
    }
    return keys;
}

// A read into a heap buffer of exactly `capacity` bytes, so that a byte
// written past it is a finding.
std::string ReadValue(const char* section, const char* key, INT capacity) {
    char* buffer = (char*)malloc((size_t)capacity);
    INT n = GetPrivateProfileString(section, key, Missing, buffer, capacity, "control.ini");
    FUZZ_CHECK(n >= 0 && n < capacity, "the length read fits the buffer");
    FUZZ_CHECK(buffer[n] == 0, "the text read ends in a zero");
    std::string value(buffer, (size_t)n);
    free(buffer);
    return value;
}

void CheckReads(const char* section, const char* key) {
    std::string whole = ReadValue(section, key, 512);
    for (INT capacity : {1, 2, 3, 17}) {
        std::string cut = ReadValue(section, key, capacity);
        FUZZ_CHECK(cut == whole.substr(0, cut.size()), "a smaller buffer holds the start of the value");
    }
    // the key list into small buffers: the names and their zeros, and
    // one zero more, or cut at capacity - 2
    for (INT capacity : {2, 5, 64}) {
        char* buffer = (char*)malloc((size_t)capacity);
        INT n = GetPrivateProfileString(section, nullptr, "", buffer, capacity, "control.ini");
        FUZZ_CHECK(n >= 0 && n < capacity, "the key list fits the buffer");
        FUZZ_CHECK(buffer[n] == 0 && (n == 0 ? buffer[1] == 0 : buffer[n - 1] == 0 || n == capacity - 2),
                   "the key list ends in two zeros");
        free(buffer);
    }
    // the number of the text, by the reading rule of profile.cpp
    std::string text = ReadValue(section, key, 256);
    UINT expected = 4321;
    if (text != Missing) {
        const char* p = text.c_str();
        while (*p == ' ' || *p == '\t') p++;
        int negative = *p == '-';
        if (negative) p++;
        if (*p >= '0' && *p <= '9') {
            UINT v = 0;
            for (; *p >= '0' && *p <= '9'; p++) v = v * 10u + (UINT)(*p - '0');
            expected = negative ? 0u - v : v;
        }
    }
    FUZZ_CHECK(GetPrivateProfileInt(section, key, 4321, "control.ini") == expected, "the number of the text");
}

// The file's lines after the byte-order mark, each with its ending.
std::vector<std::string_view> Lines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return lines;
}

std::string_view Ending(std::string_view line) {
    size_t n = 0;
    if (!line.empty() && line.back() == '\n') n = line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1;
    return line.substr(line.size() - n);
}

// What changed between the old and the new lines: the old ones
// old[p, n - s) became the new ones new[p, m - s), all others are the same.
struct Change {
    std::vector<std::string_view> removed, added;
    size_t prefix;
};

Change Difference(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) p++;
    size_t s = 0;
    while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) s++;
    Change c;
    c.removed.assign(a.begin() + (long)p, a.end() - (long)s);
    c.added.assign(b.begin() + (long)p, b.end() - (long)s);
    c.prefix = p;
    return c;
}

void CheckKeptLines(std::string_view before, std::string_view after, const char* key, const char* value) {
    if (before.substr(0, 3) == "\xEF\xBB\xBF")
        FUZZ_CHECK(after.substr(0, 3) == "\xEF\xBB\xBF", "the byte-order mark stays in front");
    Change c = Difference(Lines(before), Lines(after));
    if (!key) {
        FUZZ_CHECK(c.added.empty(), "deleting a section adds nothing");
        if (!c.removed.empty()) {
            // Repeated lines leave the block's place open: it is old[i, i + n)
            // for any i from the start of the common suffix's reach to p.
            const std::vector<std::string_view> old = Lines(before), now = Lines(after);
            const size_t n = c.removed.size();
            size_t suffix = 0; // the common suffix, not bounded by the prefix
            while (suffix < now.size() && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) suffix++;
            const size_t lowest = old.size() - suffix - n;
            int starts = 0;
            for (size_t i = lowest; i <= c.prefix && !starts; i++) {
                size_t a = old[i].find_first_not_of(" \t");
                starts = a != std::string_view::npos && old[i][a] == '[';
            }
            FUZZ_CHECK(starts, "the block removed starts at its section");
        }
    } else if (!value) {
        FUZZ_CHECK(c.added.empty() && c.removed.size() <= 1, "deleting a key removes its one line");
    } else if (c.removed.size() == 1 && c.added.size() == 1 && Ending(c.removed[0]) == Ending(c.added[0])) {
        // the key's own line, the same up to its '='
        size_t eq = c.removed[0].find('=');
        FUZZ_CHECK(eq != std::string_view::npos && c.added[0].substr(0, eq + 1) == c.removed[0].substr(0, eq + 1),
                   "a key's line keeps its name");
    } else if (c.removed.size() == 1) {
        // the last line had no ending: it gains one, and the new lines follow
        std::string_view old = c.removed[0];
        FUZZ_CHECK(Ending(old).empty() && c.added.size() >= 2 && c.added.size() <= 5,
                   "only the last line gains an end");
        std::string_view grown = c.added[0];
        FUZZ_CHECK(grown.substr(0, old.size()) == old &&
                       (grown.substr(old.size()) == "\n" || grown.substr(old.size()) == "\r\n"),
                   "the last line is kept with an ending added");
    } else {
        FUZZ_CHECK(c.removed.empty() && c.added.size() <= 3, "a new key adds at most three lines in one place");
    }
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Two names the profile takes for one: the same without regard to case or
// to the blanks around them.
int SameName(const std::string& a, const std::string& b) {
    return lstrcmpi(std::string(Trimmed(a)).c_str(), std::string(Trimmed(b)).c_str()) == 0;
}

void CheckSettings() {
    LoadSettings();
    for (const SettingInfo& s : SettingTable) {
        INT v = SaverSettings.*s.field;
        FUZZ_CHECK(v >= s.low && v <= s.high, "a loaded setting lies in its range");
    }
    char stored[PasswordValueCapacity];
    INT n = ReadStoredPassword(stored, sizeof stored);
    FUZZ_CHECK(n >= 0 && n < PasswordValueCapacity && stored[n] == 0, "the stored password fits its buffer");
}

// Several keys at once (PlatformWriteProfileKeys): the write, then two
// more picked after it, leave the file as the three writes one after
// another do, with the same answer.
void CheckSeveralAtOnce(const std::string& path, std::string_view file, const std::string& section,
                        const char* writeKey, const char* value, const std::vector<std::string>& keys, uint8_t keyPick,
                        uint8_t valuePick) {
    const size_t valueCount = sizeof Values / sizeof Values[0];
    const char* changeKeys[3] = {writeKey, keys[(keyPick + 1u) % keys.size()].c_str(),
                                 keys[(keyPick + 2u) % keys.size()].c_str()};
    const char* changeValues[3] = {value, Values[(valuePick + 1u) % valueCount], Values[(valuePick + 2u) % valueCount]};
    FuzzWriteFile(path, file);
    BOOL one = TRUE;
    for (int i = 0; i < 3; i++)
        if (!WritePrivateProfileString(section.c_str(), changeKeys[i], changeValues[i], "control.ini")) one = FALSE;
    const std::string byOne = FuzzReadFile(path);
    FuzzWriteFile(path, file);
    PlatformBeginProfileKeys();
    for (int i = 0; i < 3; i++) PlatformAddProfileKey(changeKeys[i], changeValues[i]);
    BOOL all = PlatformWriteProfileKeys(section.c_str(), "control.ini");
    FUZZ_CHECK(all == one, "several keys at once answer as the writes one by one");
    FUZZ_CHECK(FuzzReadFile(path) == byOne, "several keys at once leave what the writes one by one leave");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int started = 0;
    if (!started) {
        FuzzStartPlatform(64, 48, 8);
        started = 1;
    }
    if (size < 4) return 0;
    const uint8_t op = data[0], sectionPick = data[1], keyPick = data[2], valuePick = data[3];
    std::string_view file((const char*)data + 4, size - 4);
    const std::string path = FuzzPath();
    FuzzWriteFile(path, file);

    // the names: the table's and the file's own
    std::vector<std::string> sections(std::begin(SectionNames), std::end(SectionNames));
    for (const std::string& s : FileSections(file)) sections.push_back(s);
    const std::string section = sections[sectionPick % sections.size()];
    std::vector<std::string> keys(std::begin(KeyNames), std::end(KeyNames));
    for (const std::string& k : SectionKeys(section.c_str())) keys.push_back(k);
    const std::string key = keys[keyPick % keys.size()];
    const char* value = Values[valuePick % (sizeof Values / sizeof Values[0])];
    const int deleteSection = op % 4 == 3;
    const char* writeKey = deleteSection ? nullptr : key.c_str();

    // every name pair, read before the write
    struct Read {
        const std::string* section;
        const std::string* key;
        std::string value;
    };
    std::vector<Read> reads;
    for (const std::string& s : sections)
        for (const std::string& k : keys) {
            reads.push_back(Read{&s, &k, ReadValue(s.c_str(), k.c_str(), 512)});
            if (reads.size() <= 24) CheckReads(s.c_str(), k.c_str());
        }
    CheckSettings();
    FUZZ_CHECK(FuzzReadFile(path) == file, "reading changes nothing");

    BOOL written = WritePrivateProfileString(section.c_str(), writeKey, value, "control.ini");
    const std::string after = FuzzReadFile(path);
    if (getenv("MOIRAY_FUZZ_SAY")) // to look into a finding
        fprintf(stderr, "write [%s] %s=%s: %d\n--- before\n%s\n--- after\n%s\n---\n", section.c_str(),
                writeKey ? writeKey : "(section)", value ? value : "(deleted)", (int)written, file.data(),
                after.c_str());
    if (!written) {
        FUZZ_CHECK(after == file, "a refused write leaves the file as it was");
        return 0;
    }
    CheckKeptLines(file, after, writeKey, value);
    // (a deleted key or section may read on from a later one of its name)
    if (writeKey && value)
        FUZZ_CHECK(ReadValue(section.c_str(), writeKey, 512) == Trimmed(value), "the value written reads back");
    for (const Read& r : reads) {
        if (SameName(*r.section, section) && (deleteSection || SameName(*r.key, key))) continue;
        FUZZ_CHECK(ReadValue(r.section->c_str(), r.key->c_str(), 512) == r.value, "another key keeps its value");
    }
    CheckSettings();
    if (writeKey) CheckSeveralAtOnce(path, file, section, writeKey, value, keys, keyPick, valuePick);
    return 0;
}
