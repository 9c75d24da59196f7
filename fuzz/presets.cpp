// Fuzz target of the setup dialog's saved presets (settings/presets.cpp):
// LoadPresetList, ApplyPresetLine, AddPresetFromControls,
// DeleteSelectedPreset and RewritePresetKeys, in the real setup dialog on
// the headless back end.
//
// Feeds: each line of the input as the value of SAVED_0, SAVED_1, ... in
// the saver's section of control.ini; the last line also as the name typed
// for "Save Selection" and the text typed for "Delete Selection".
// Checks: the box holds exactly the values up to the first empty one (the
// nine built-in lines when SAVED_0 is empty); picking any line puts on the
// controls what its numbers say (the name up to the first '[', six numbers
// ended by ',' and one by ']', each read as the C library reads a number
// and held at 65535): every bar at its number kept in its range, every
// mirror the number as written, "Shifted" checked for a number not 0, the
// one effect button of an effect in range; a saved line fits 255
// characters and ends in the controls' numbers; after saving and after
// deleting, SAVED_0 ... SAVED_(n-1) are the box's n lines in order and
// SAVED_n is gone. The dialog is ended by Cancel; the run guard ends a
// dialog that does not end, and that is a finding too.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "fuzz_support.h"
#include "platform/headless/headless.h"
#include "resources/resources.h"
#include "settings/settings.h"

namespace {

enum { MostLines = 40 };

HWND Dialog;

BOOL RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) Dialog = dialog;
    return SCREENSAVERCONFIGUREDIALOG(dialog, message, wParam, lParam);
}

HWND Box() { return GetDlgItem(Dialog, IDC_PRESETS); }

void Command(INT id, WORD notification = BN_CLICKED) {
    SendMessage(Dialog, WM_COMMAND, (WPARAM)id, MAKELPARAM(GetDlgItem(Dialog, id), notification));
}

std::string Line(INT index) {
    LRESULT n = SendMessage(Box(), CB_GETLBTEXTLEN, (WPARAM)index, 0);
    FUZZ_CHECK(n >= 0, "every line of the count is there");
    std::string s((size_t)n + 1, '\0');
    LPARAM p = FarPointerMake(&s[0]);
    SendMessage(Box(), CB_GETLBTEXT, (WPARAM)index, p);
    FarPointerRelease(p);
    s.resize((size_t)n);
    return s;
}

std::vector<std::string> Lines() {
    std::vector<std::string> out;
    LRESULT n = SendMessage(Box(), CB_GETCOUNT, 0, 0);
    for (INT i = 0; i < n; i++) out.push_back(Line(i));
    return out;
}

std::string Text(INT id) {
    char buffer[512];
    GetDlgItemText(Dialog, id, buffer, sizeof buffer);
    return buffer;
}

// What the profile gives for a value written as "SAVED_i=" + line: blanks
// around it taken off, at most 255 bytes, up to a zero byte.
std::string AsRead(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = line.find_last_not_of(" \t");
    line = line.substr(a, b - a + 1).substr(0, PresetLineLength);
    return line.c_str();
}

// The seven numbers of a preset line as the C library's strtok and strtol
// read them, each held at 65535 either way.
void LineNumbers(const std::string& line, long numbers[7]) {
    std::vector<char> copy(line.begin(), line.end());
    copy.push_back(0);
    strtok(copy.data(), "[");
    for (int slot = 0; slot < 7; slot++) {
        const char* token = strtok(0, slot < 6 ? "," : "]");
        long n = token ? strtol(token, 0, 10) : 0;
        numbers[slot] = n > 0xFFFF ? 0xFFFF : n < -0xFFFF ? -0xFFFF : n;
    }
}

void CheckPick(INT index) {
    const std::string line = Line(index);
    SendMessage(Box(), CB_SETCURSEL, (WPARAM)index, 0);
    Command(IDC_PRESETS, CBN_SELCHANGE);
    long numbers[7];
    LineNumbers(line, numbers);
    int checkedEffects = 0;
    for (const EffectButton& b : EffectButtons) checkedEffects += IsDlgButtonChecked(Dialog, (INT)b.id) ? 1 : 0;
    for (const SettingInfo& s : SettingTable) {
        if (s.presetSlot < 0) continue;
        long n = numbers[s.presetSlot];
        if (s.scrollBar) {
            long position = n < s.low ? s.low : n > s.high ? s.high : n;
            FUZZ_CHECK(GetScrollPos(GetDlgItem(Dialog, s.scrollBar), SB_CTL) == position, "the bar at its number");
            FUZZ_CHECK(Text(s.mirror) == std::to_string((unsigned)(UINT)n), "the mirror shows the number");
        } else if (s.checkBox) {
            FUZZ_CHECK((IsDlgButtonChecked(Dialog, s.checkBox) != 0) == (n != 0), "the check box of the number");
        } else {
            int inRange = n >= s.low && n <= s.high;
            FUZZ_CHECK(checkedEffects == (inRange ? 1 : 0), "one effect button for an effect in range, else none");
            if (inRange) FUZZ_CHECK(EffectOfButtons(Dialog) == n, "the effect button of the number");
        }
    }
}

std::string Trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// SAVED_0 ... SAVED_(n-1) are the box's lines, and SAVED_n is not there.
void CheckKeys() {
    std::vector<std::string> lines = Lines();
    for (size_t i = 0; i <= lines.size(); i++) {
        char key[16], value[PresetLineLength + 1];
        snprintf(key, sizeof key, "SAVED_%d", (int)i);
        GetPrivateProfileString(SaverStrings.sectionName, key, "\x01", value, sizeof value, SaverStrings.fileName);
        if (getenv("MOIRAY_FUZZ_SAY") && i < lines.size()) // to look into a finding
            fprintf(stderr, "SAVED_%d=[%s] line [%s]\n", (int)i, value, lines[i].c_str());
        // (a line with a CR in it, from a value of the file, is one the
        // profile refuses to write; the profile keeps no blanks around a
        // value, which a name typed or a line cut at a zero byte may have)
        if (i < lines.size() && lines[i].find('\r') == std::string::npos)
            FUZZ_CHECK(value == Trimmed(lines[i]), "a SAVED_ key holds its line of the box");
        else if (i < lines.size())
            continue;
        else
            FUZZ_CHECK(strcmp(value, "\x01") == 0, "the key after the last is gone");
    }
}

struct Session {
    std::vector<std::string> values;
    std::string name;
    int ran;
};

void Inside(void* data) {
    Session& s = *(Session*)data;
    s.ran = 1;
    // the list as loaded
    std::vector<std::string> expected;
    for (const std::string& v : s.values) {
        std::string read = AsRead(v);
        if (read.empty()) break;
        expected.push_back(read);
    }
    LRESULT count = SendMessage(Box(), CB_GETCOUNT, 0, 0);
    std::vector<std::string> lines = Lines();
    if (expected.empty()) {
        FUZZ_CHECK(count == 9, "no SAVED_0: the nine built-in lines");
    } else {
        FUZZ_CHECK(count == (LRESULT)expected.size(), "one line per value up to the first empty one");
        std::vector<std::string> sorted = lines;
        for (const std::string& e : expected) {
            bool found = false;
            for (std::string& l : sorted)
                if (l == e) {
                    l = "\x01";
                    found = true;
                    break;
                }
            FUZZ_CHECK(found, "every value is a line of the box");
        }
    }
    for (INT i = 0; i < (INT)count; i++) CheckPick(i);

    // save the controls under the typed name, then delete by the same text
    SetWindowText(Box(), s.name.c_str());
    Command(IDC_SAVEPRESET);
    FUZZ_CHECK(SendMessage(Box(), CB_GETCOUNT, 0, 0) == count + 1, "a save adds one line");
    char numbers[64];
    snprintf(
        numbers, sizeof numbers, " ..... [%d,%d,%d,%d,%d,%d,%d]",
        GetScrollPos(GetDlgItem(Dialog, IDC_WAVES_BAR), SB_CTL), GetScrollPos(GetDlgItem(Dialog, IDC_RATE_BAR), SB_CTL),
        GetScrollPos(GetDlgItem(Dialog, IDC_TYPE_BAR), SB_CTL), GetScrollPos(GetDlgItem(Dialog, IDC_DELAY_BAR), SB_CTL),
        GetScrollPos(GetDlgItem(Dialog, IDC_TWEAK_BAR), SB_CTL), IsDlgButtonChecked(Dialog, IDC_SHIFTED) ? 1 : 0,
        (int)EffectOfButtons(Dialog));
    bool saved = false;
    for (const std::string& l : Lines()) {
        FUZZ_CHECK(l.size() <= PresetLineLength, "a line fits its length");
        if (l.size() >= strlen(numbers) && l.compare(l.size() - strlen(numbers), std::string::npos, numbers) == 0)
            saved = true;
    }
    FUZZ_CHECK(saved, "the saved line ends in the controls' numbers");
    CheckKeys();
    SetWindowText(Box(), s.name.c_str());
    LRESULT before = SendMessage(Box(), CB_GETCOUNT, 0, 0);
    Command(IDC_DELETEPRESET);
    LRESULT after = SendMessage(Box(), CB_GETCOUNT, 0, 0);
    FUZZ_CHECK(after == before || after == before - 1, "a deletion takes one line at most");
    CheckKeys();
    Command(IDCANCEL);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session s;
    s.values = FuzzLines(data, size);
    if (s.values.size() > MostLines) s.values.resize(MostLines);
    s.name = s.values.empty() ? std::string() : s.values.back().c_str();
    if (s.name.size() > PresetLineLength) s.name.resize(PresetLineLength);
    s.ran = 0;
    std::string file = "[Screen Saver.Moiray]\n";
    for (size_t i = 0; i < s.values.size(); i++) file += "SAVED_" + std::to_string(i) + "=" + s.values[i] + "\n";

    HINSTANCE instance = FuzzStartPlatform(640, 480, 8);
    FuzzClearProfileDir();
    FuzzWriteFile(FuzzPath(), file);
    Dialog = 0;
    HeadlessAt(10, Inside, &s);
    FuzzGuardRun(5000);
    INT result = DialogBox(instance, MAKEINTRESOURCE(DLG_SETUP), 0, RecordingProc);
    FUZZ_CHECK(s.ran, "the dialog opened");
    FUZZ_CHECK(!FuzzGuardFired, "Cancel ended the dialog");
    FUZZ_CHECK(result == 0, "the dialog ended by Cancel");
    return 0;
}
