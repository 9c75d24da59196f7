// Fuzz target of the setup dialog's saved presets (settings/presets.cpp):
// LoadPresetList, ApplyPresetLine, AddPresetFromControls,
// DeleteSelectedPreset and RewritePresetKeys, in the real setup dialog on
// the headless back end.
//
// Feeds: each line of the input as the value of SAVED_0, SAVED_1, ... in
// the saver's section of control.ini (carriage returns taken out: a line
// with one inside is one the profile refuses to write); the last line also
// as the name typed for "Save Selection" and the text typed for "Delete
// Selection".
// Checks: the box holds exactly the values up to the first empty one, each
// cut to 255 characters (the nine built-in lines when SAVED_0 is empty);
// picking any line puts on the controls what its numbers say (the name up
// to the first '[', six numbers ended by ',' and one by ']', each read as
// the C library reads a number and held at 65535): every bar at its number
// kept in its range, every mirror the number as written, "Shifted" checked
// for a number not 0, the one effect button of an effect in range; a saved
// line fits 255 characters and ends in the controls' numbers; after saving
// and after deleting, SAVED_0 ... SAVED_(n-1) hold the box's n lines in
// order (each key's value whole, the box's line its first 255
// characters), SAVED_n is gone, and the values are those of the file
// before, whole, with the saved line added or one line deleted (none for
// an empty text). The dialog is ended by Cancel; the run guard ends a
// dialog that does not end, and that is a finding too.
#include <algorithm>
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
// around it taken off, up to a zero byte.
std::string AsRead(std::string line) {
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = line.find_last_not_of(" \t");
    line = line.substr(a, b - a + 1);
    return line.c_str();
}

// A line as the box shows it.
std::string Shown(const std::string& line) { return line.substr(0, PresetLineLength); }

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

// SAVED_0 ... SAVED_(n-1) hold the box's lines, each whole, SAVED_n is
// not there, and the values are `values` in some order.
void CheckKeys(std::vector<std::string> values) {
    std::vector<std::string> lines = Lines();
    std::vector<std::string> kept;
    for (size_t i = 0; i <= lines.size(); i++) {
        char key[16];
        snprintf(key, sizeof key, "SAVED_%d", (int)i);
        std::vector<char> value(4096);
        GetPrivateProfileString(SaverStrings.sectionName, key, "\x01", value.data(), (INT)value.size(),
                                SaverStrings.fileName);
        if (getenv("MOIRAY_FUZZ_SAY") && i < lines.size()) // to look into a finding
            fprintf(stderr, "SAVED_%d=[%s] line [%s]\n", (int)i, value.data(), lines[i].c_str());
        if (i < lines.size()) {
            // (the profile keeps no blanks around a value, which a typed name may have)
            // a line kept whole keeps blanks that a zero byte hid from the trimming
            FUZZ_CHECK(Trimmed(Shown(value.data())) == Trimmed(Shown(lines[i])),
                       "a SAVED_ key holds its line of the box");
            kept.push_back(Trimmed(value.data()));
        } else {
            FUZZ_CHECK(strcmp(value.data(), "\x01") == 0, "the key after the last is gone");
        }
    }
    for (std::string& v : values) v = Trimmed(v);
    std::sort(values.begin(), values.end());
    std::sort(kept.begin(), kept.end());
    FUZZ_CHECK(kept == values, "every preset of the file is kept whole, with the change made");
}

struct Session {
    std::vector<std::string> values;
    std::string name;
    int ran;
};

void Inside(void* data) {
    Session& s = *(Session*)data;
    s.ran = 1;
    // the list as loaded: whole in the file, cut in the box
    std::vector<std::string> whole, expected;
    for (const std::string& v : s.values) {
        std::string read = AsRead(v);
        if (read.empty()) break;
        whole.push_back(read);
        expected.push_back(Shown(read));
    }
    if (whole.empty())
        for (INT i = 0; i < SendMessage(Box(), CB_GETCOUNT, 0, 0); i++) whole.push_back(Line(i)); // the built-ins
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
    std::string savedLine;
    std::vector<std::string> before = Lines();
    for (const std::string& l : before) {
        FUZZ_CHECK(l.size() <= PresetLineLength, "a line fits its length");
        // (an empty name's line comes back from the file without its first blank)
        std::string ending = Trimmed(numbers);
        if (l.size() >= ending.size() && l.compare(l.size() - ending.size(), std::string::npos, ending) == 0)
            savedLine = l;
    }
    FUZZ_CHECK(!savedLine.empty(), "the saved line ends in the controls' numbers");
    FUZZ_CHECK(GetWindowTextLength(Box()) == (INT)s.name.size(), "the field keeps its text");
    // the saved line is the one among the lines that was not there before
    std::vector<std::string> values = whole;
    {
        std::vector<std::string> shownBefore;
        for (const std::string& w : whole) shownBefore.push_back(Trimmed(Shown(w)));
        std::vector<std::string> now;
        for (const std::string& l : before) now.push_back(Trimmed(l));
        for (const std::string& w : shownBefore) {
            auto at = std::find(now.begin(), now.end(), w);
            FUZZ_CHECK(at != now.end(), "every line stays after a save");
            now.erase(at);
        }
        FUZZ_CHECK(now.size() == 1, "a save adds exactly one line");
        values.push_back(now.front());
    }
    CheckKeys(values);
    SetWindowText(Box(), s.name.c_str());
    Command(IDC_DELETEPRESET);
    std::vector<std::string> after = Lines();
    if (s.name.empty()) {
        FUZZ_CHECK(after == before, "an empty text deletes nothing");
    } else {
        FUZZ_CHECK(after.size() == before.size() || after.size() == before.size() - 1,
                   "a deletion takes one line at most");
        if (after.size() < before.size()) {
            // the first line (in the box's order) that begins with the text went
            // (a line moved to another key is read back without the blanks at its end
            // that a zero byte hid from the profile's trimming)
            auto same = [](const std::string& a, const std::string& b) { return Trimmed(a) == Trimmed(b); };
            size_t gone = 0;
            while (gone < after.size() && same(after[gone], before[gone])) gone++;
            while (gone > 0 && same(before[gone - 1], before[gone])) gone--; // the first of equal lines
            if (getenv("MOIRAY_FUZZ_SAY"))                                   // to look into a finding
                for (size_t i = 0; i < before.size(); i++)
                    fprintf(stderr, "before [%s] after [%s]%s\n", before[i].c_str(),
                            i < after.size() ? after[i].c_str() : "", i == gone ? " <- gone" : "");
            FUZZ_CHECK(lstrcmpi(before[gone].substr(0, s.name.size()).c_str(), s.name.c_str()) == 0,
                       "the line deleted begins with the text");
            for (size_t i = 0; i < gone; i++)
                FUZZ_CHECK(lstrcmpi(before[i].substr(0, s.name.size()).c_str(), s.name.c_str()) != 0 ||
                               before[i].size() < s.name.size(),
                           "no line before it begins with the text");
            // among equal lines the box keeps the file's order, the saved one last: the first of them went
            auto value = std::find_if(values.begin(), values.end(),
                                      [&](const std::string& v) { return Trimmed(Shown(v)) == Trimmed(before[gone]); });
            FUZZ_CHECK(value != values.end(), "the line deleted was one of the file's");
            values.erase(value);
        }
    }
    CheckKeys(values);
    Command(IDCANCEL);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session s;
    s.values = FuzzLines(data, size);
    if (s.values.size() > MostLines) s.values.resize(MostLines);
    for (std::string& v : s.values) v.erase(std::remove(v.begin(), v.end(), '\r'), v.end());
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
