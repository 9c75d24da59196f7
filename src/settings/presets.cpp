// The saved presets of the setup dialog: named lines of the seven image and
// palette settings, kept in the keys SAVED_0, SAVED_1, ... of the saver's
// section and shown in its preset box (1019); the nine built-in lines when
// none is kept. Picking a line moves the dialog's controls only; saving and
// deleting rewrite the keys at once, whatever the dialog's end, from what
// control.ini holds at that moment (a read-modify-write under the profile
// folder's lock), never from what the box shows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/save_failure.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "settings/settings.h"

// Offered while no preset is kept, in this order (the box sorts them).
static const char* const BuiltInPresets[] = {
    "Default ..... [2,38,21,30,20,1,4]",     "Inhale/Exhale ..... [2,42,21,20,2,1,2]",
    "Ripples ..... [2,42,18,20,20,0,0]",     "Center Fire ..... [2,32,13,26,20,0,4]",
    "Interfere ..... [2,29,17,26,3,1,4]",    "Stressed Out ..... [2,32,11,26,20,1,4]",
    "This End Up ..... [2,32,10,26,20,1,2]", "Two for One ..... [2,32,15,26,20,0,1]",
    "Wrinkles ..... [2,32,12,26,20,1,4]",
};

static const char NameSeparator[] = " ..... [";

enum : INT { PresetNumbers = 7, MostPresetKeys = 32767 };

// A text message to the box, its text carried as a far pointer.
static LRESULT SendText(HWND box, UINT message, WPARAM wParam, LPCSTR text) {
    LPARAM pointer = FarPointerMake((void*)text);
    LRESULT result = SendMessage(box, message, wParam, pointer);
    FarPointerRelease(pointer);
    return result;
}

static void PresetKey(char* key, size_t capacity, INT index) { snprintf(key, capacity, "SAVED_%d", (int)index); }

// Line `index` of the box, cut to PresetLineLength characters, into line
// (PresetLineLength + 1 bytes). Its length is asked first, since a line of
// the list may be longer than that. 1 when it was read, 0 when there is no
// such line or no memory for a long one.
static int ReadPresetLine(HWND box, LRESULT index, char* line) {
    line[0] = 0;
    LRESULT length = SendMessage(box, CB_GETLBTEXTLEN, (WPARAM)index, 0);
    if (length < 0) return 0;
    if (length <= PresetLineLength) return SendText(box, CB_GETLBTEXT, (WPARAM)index, line) >= 0;
    if (length >= 0xFFFF) return 0;
    HLOCAL block = LocalAlloc(LPTR, (UINT)(length + 1));
    char* whole = block ? (char*)LocalLock(block) : 0;
    int read = whole && SendText(box, CB_GETLBTEXT, (WPARAM)index, whole) >= 0;
    if (read) {
        memcpy(line, whole, PresetLineLength);
        line[PresetLineLength] = 0;
    }
    if (whole) LocalUnlock(block);
    if (block) LocalFree(block);
    return read;
}

void AddBuiltInPresets(HWND box) {
    for (const char* line : BuiltInPresets) SendText(box, CB_ADDSTRING, 0, line);
}

// What the dialog keeps between its preset writes, from LoadPresetList to
// the dialog's end: control.ini holds the presets, and the box only shows
// them.
static struct {
    int builtIns; // the box shows the built-in lines: control.ini holds none, and the first write starts from them
    int fullSaid; // the box was full once and the dialog said so
    // the change that "Save Selection" or "Delete Selection" asked for, made
    // by RewritePresetKeys: none (an empty field's deletion), add `line`,
    // or delete the first line that begins with `line`
    enum { ChangeNone, ChangeAdd, ChangeDelete } change;
    char line[PresetLineLength + 1];
} PresetBox;

// The index of a key SAVED_<n> (any case, as the profile compares names; n
// in decimal without leading zeros), or -1 for any other key.
static long PresetIndex(LPCSTR key) {
    static const char prefix[] = "SAVED_";
    size_t n = sizeof prefix - 1;
    if (strlen(key) <= n) return -1;
    char head[sizeof prefix];
    memcpy(head, key, n);
    head[n] = 0;
    if (lstrcmpi(head, prefix) != 0) return -1;
    const char* digits = key + n;
    if (digits[0] == '0' && digits[1]) return -1;
    long index = 0;
    for (const char* d = digits; *d; d++) {
        if (*d < '0' || *d > '9') return -1;
        if ((index = index * 10 + (*d - '0')) >= MostPresetKeys) return -1;
    }
    return index;
}

// The presets as the section's key lines hold them: SAVED_0, SAVED_1, ...
// (the first line of each key), up to the first missing or empty one, each
// value whole.
static void PresetsOfSection(const ProfileKeyLine* keys, INT count, std::vector<std::string>* presets) {
    std::vector<const char*> byIndex;
    for (INT i = 0; i < count; i++) {
        long index = PresetIndex(keys[i].key);
        if (index < 0) continue;
        if ((size_t)index >= byIndex.size()) byIndex.resize((size_t)index + 1, nullptr);
        if (!byIndex[(size_t)index]) byIndex[(size_t)index] = keys[i].value;
    }
    presets->clear();
    for (const char* value : byIndex) {
        if (!value || !value[0]) break;
        presets->push_back(value);
    }
}

static void ReadPresets(const ProfileKeyLine* keys, INT count, void* data) {
    PresetsOfSection(keys, count, (std::vector<std::string>*)data);
}

// A line as the box shows it: cut to PresetLineLength characters.
static std::string Shown(const std::string& line) { return line.substr(0, PresetLineLength); }

// a before b in the box's order (lstrcmpi of what it shows).
static bool ListsBefore(const std::string& a, const std::string& b) {
    if (a.size() <= PresetLineLength && b.size() <= PresetLineLength) return lstrcmpi(a.c_str(), b.c_str()) < 0;
    return lstrcmpi(Shown(a).c_str(), Shown(b).c_str()) < 0;
}

// The box shows these lines, in its sorted order, as many as it holds; the
// edit field keeps its text. When the box is full, the dialog says so, once.
static void ShowPresets(HWND box, const std::vector<std::string>& presets) {
    char field[PresetLineLength + 1];
    GetWindowText(box, field, sizeof field);
    SendMessage(box, CB_RESETCONTENT, 0, 0);
    size_t shown = 0;
    for (const std::string& line : presets) {
        if (SendText(box, CB_ADDSTRING, 0, Shown(line).c_str()) == CB_ERRSPACE) break;
        shown++;
    }
    SetWindowText(box, field);
    if (shown < presets.size() && !PresetBox.fullSaid) {
        PresetBox.fullSaid = 1;
        PostMessage(GetParent(box), WM_PRESETSFULL, (WPARAM)shown, (LPARAM)presets.size());
    }
}

void LoadPresetList(HWND box) {
    PresetBox.builtIns = 0;
    PresetBox.fullSaid = 0;
    PresetBox.change = PresetBox.ChangeNone;
    std::vector<std::string> presets;
    PlatformReadProfileSection(SaverStrings.sectionName, SaverStrings.fileName, ReadPresets, &presets);
    if (presets.empty()) {
        AddBuiltInPresets(box);
        PresetBox.builtIns = 1;
        return;
    }
    // in the box's order, so that a box too small shows the first of them
    std::stable_sort(presets.begin(), presets.end(), ListsBefore);
    ShowPresets(box, presets);
}

void AddPresetFromControls(HWND dialog) {
    HWND box = GetDlgItem(dialog, IDC_PRESETS);
    // the numbers first: the name gets the room that they leave
    char numbers[64];
    size_t used = (size_t)snprintf(numbers, sizeof numbers, "%s", NameSeparator);
    for (INT slot = 0; slot < PresetNumbers; slot++) {
        for (const SettingInfo& s : SettingTable) {
            if (s.presetSlot != slot) continue;
            used +=
                (size_t)snprintf(numbers + used, sizeof numbers - used, "%u%c",
                                 (unsigned)(WORD)SettingOfControls(dialog, s), slot + 1 < PresetNumbers ? ',' : ']');
        }
    }
    char* line = PresetBox.line;
    GetWindowText(box, line, sizeof PresetBox.line);
    size_t room = PresetLineLength - strlen(numbers);
    if (strlen(line) > room) line[room] = 0;
    strcat(line, numbers);
    PresetBox.change = PresetBox.ChangeAdd;
}

// The next token of *cursor as the C library's tokenizer cuts it with one
// delimiter: delimiters in front are skipped, the token runs to the next
// delimiter (overwritten with a zero) or to the end. 0 when the text ended.
static char* NextToken(char** cursor, char delimiter) {
    char* p = *cursor;
    while (*p == delimiter) p++;
    if (!*p) {
        *cursor = p;
        return 0;
    }
    char* token = p;
    while (*p && *p != delimiter) p++;
    if (*p) *p++ = 0;
    *cursor = p;
    return token;
}

// A token as the C library's text-to-integer conversion reads it (blanks,
// an optional sign, digits up to the first other character; none: 0),
// saturated at the largest 16-bit unsigned number either way.
static long PresetNumber(const char* token) {
    if (!token) return 0;
    while (*token == ' ' || (*token >= '\t' && *token <= '\r')) token++;
    int negative = *token == '-';
    if (*token == '-' || *token == '+') token++;
    long number = 0;
    for (; *token >= '0' && *token <= '9'; token++)
        if ((number = number * 10 + (*token - '0')) > 0xFFFF) number = 0xFFFF;
    return negative ? -number : number;
}

void ApplyPresetLine(HWND dialog) {
    HWND box = GetDlgItem(dialog, IDC_PRESETS);
    LRESULT selection = SendMessage(box, CB_GETCURSEL, 0, 0);
    if (selection < 0) return; // nothing selected: nothing to read
    char line[PresetLineLength + 1];
    if (!ReadPresetLine(box, selection, line)) return;

    // the name up to the first "[", six numbers ended by ",", one by "]"
    long numbers[PresetNumbers];
    char* cursor = line;
    NextToken(&cursor, '[');
    for (INT slot = 0; slot < PresetNumbers; slot++)
        numbers[slot] = PresetNumber(NextToken(&cursor, slot + 1 < PresetNumbers ? ',' : ']'));

    for (const SettingInfo& s : SettingTable) {
        if (s.presetSlot < 0) continue;
        long number = numbers[s.presetSlot];
        if (s.scrollBar) {
            // the bar stays in its range; the mirror shows the number as written
            long position = number < s.low ? s.low : number > s.high ? s.high : number;
            SetScrollPos(GetDlgItem(dialog, s.scrollBar), SB_CTL, (INT)position, TRUE);
            SetDlgItemInt(dialog, s.mirror, (UINT)number, FALSE);
        } else if (s.checkBox) {
            CheckDlgButton(dialog, s.checkBox, number != 0 ? 1 : 0);
        } else {
            CheckEffectButtons(dialog, number >= s.low && number <= s.high ? (INT)number : -1);
        }
    }
}

void DeleteSelectedPreset(HWND dialog) {
    HWND box = GetDlgItem(dialog, IDC_PRESETS);
    GetWindowText(box, PresetBox.line, sizeof PresetBox.line);
    if (!PresetBox.line[0]) {
        // an empty text would begin every line: nothing is deleted
        PresetBox.change = PresetBox.ChangeNone;
        MessageBeep(0);
        return;
    }
    PresetBox.change = PresetBox.ChangeDelete;
}

// text begins with prefix, case ignored as the box's prefix search ignores it.
static int BeginsWith(const std::string& text, const char* prefix) {
    size_t n = strlen(prefix);
    return text.size() >= n && lstrcmpi(text.substr(0, n).c_str(), prefix) == 0;
}

// RewritePresetKeys' read-modify-write, under the profile folder's lock:
// the presets the file holds now (the built-in lines while it holds none
// and the box shows them), in the box's order, with the change made; each
// SAVED_ key whose line moved or changed is written, and the key after the
// last deleted. The list goes back to the caller, to be shown.
static void ChangePresets(const ProfileKeyLine* keys, INT count, void* data) {
    std::vector<std::string>& presets = *(std::vector<std::string>*)data;
    PresetsOfSection(keys, count, &presets);
    std::vector<std::string> before = presets;
    if (presets.empty() && PresetBox.builtIns) presets.assign(std::begin(BuiltInPresets), std::end(BuiltInPresets));
    std::stable_sort(presets.begin(), presets.end(), ListsBefore);
    if (PresetBox.change == PresetBox.ChangeAdd) {
        // in its place as the file will give it back, without the blanks a name may begin with
        std::string line = PresetBox.line, read = line.substr(strspn(line.c_str(), " \t"));
        presets.insert(std::upper_bound(presets.begin(), presets.end(), read, ListsBefore), line);
    } else if (PresetBox.change == PresetBox.ChangeDelete) {
        for (size_t i = 0; i < presets.size(); i++)
            if (BeginsWith(Shown(presets[i]), PresetBox.line)) {
                presets.erase(presets.begin() + (long)i);
                break;
            }
    }
    char key[16];
    for (size_t i = 0; i < presets.size(); i++) {
        if (i < before.size() && before[i] == presets[i]) continue;
        PresetKey(key, sizeof key, (INT)i);
        PlatformAddProfileKey(key, presets[i].c_str());
    }
    PresetKey(key, sizeof key, (INT)presets.size());
    PlatformAddProfileKey(key, 0);
}

void RewritePresetKeys(HWND box) {
    if (PresetBox.change == PresetBox.ChangeNone) return;
    std::vector<std::string> presets;
    BOOL written =
        PlatformChangeProfileSection(SaverStrings.sectionName, SaverStrings.fileName, ChangePresets, &presets);
    PresetBox.change = PresetBox.ChangeNone;
    if (written)
        PresetBox.builtIns = 0;
    else
        SayNotSaved(GetParent(box), IDS_PRESETSNOTSAVED); // the file stays as it was
    // the box shows what the file holds now, as the next opening will read it
    PlatformReadProfileSection(SaverStrings.sectionName, SaverStrings.fileName, ReadPresets, &presets);
    if (presets.empty() && PresetBox.builtIns) presets.assign(std::begin(BuiltInPresets), std::end(BuiltInPresets));
    std::stable_sort(presets.begin(), presets.end(), ListsBefore);
    ShowPresets(box, presets);
}
