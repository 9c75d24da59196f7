// The saved presets of the setup dialog: named lines of the seven image and
// palette settings in its preset box (1019), kept in the keys SAVED_0,
// SAVED_1, ... of the saver's section; the nine built-in lines when none is
// kept. Picking a line moves the dialog's controls only; saving and deleting
// rewrite the keys at once, whatever the dialog's end.
#include <cstdio>
#include <cstring>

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

void LoadPresetList(HWND box) {
    for (INT index = 0; index < MostPresetKeys; index++) {
        char key[16], line[PresetLineLength + 1];
        PresetKey(key, sizeof key, index);
        GetPrivateProfileString(SaverStrings.sectionName, key, "", line, sizeof line, SaverStrings.fileName);
        if (!line[0]) {
            if (index == 0) AddBuiltInPresets(box);
            return;
        }
        SendText(box, CB_ADDSTRING, 0, line);
    }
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
    char line[PresetLineLength + 1];
    GetWindowText(box, line, sizeof line);
    size_t room = PresetLineLength - strlen(numbers);
    if (strlen(line) > room) line[room] = 0;
    strcat(line, numbers);
    SendText(box, CB_ADDSTRING, 0, line);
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
    char text[PresetLineLength + 1];
    GetWindowText(box, text, sizeof text);
    LRESULT found = SendText(box, CB_FINDSTRING, (WPARAM)-1, text);
    if (found >= 0) SendMessage(box, CB_DELETESTRING, (WPARAM)found, 0);
}

// The key after the list is deleted (the list is one shorter after a
// deletion) and each line written to its key, all in one write of the
// file, so that a crash leaves the old list or the new one, never a list
// part old and part new.
void RewritePresetKeys(HWND box) {
    LRESULT count = SendMessage(box, CB_GETCOUNT, 0, 0);
    if (count < 0) count = 0;
    char key[16];
    PlatformBeginProfileKeys();
    PresetKey(key, sizeof key, (INT)count);
    PlatformAddProfileKey(key, 0);
    for (LRESULT index = 0; index < count; index++) {
        char line[PresetLineLength + 1];
        if (!ReadPresetLine(box, index, line)) continue;
        PresetKey(key, sizeof key, (INT)index);
        PlatformAddProfileKey(key, line);
    }
    PlatformWriteProfileKeys(SaverStrings.sectionName, SaverStrings.fileName);
}
