// What the setup dialog's tests share: the saver's resources installed, the
// setup dialog (template 2003 with its own procedure) run modally with its
// handle noted, probes that run inside its modal loop at chosen virtual
// times, scripted keys and clicks, and readers of its controls and of
// control.ini.
#pragma once

#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "settings/settings.h"
#include "support/harness.h"

// The dialog of the current run (0 before WM_INITDIALOG).
inline HWND& SetupDialogWindow() {
    static HWND dialog = 0;
    return dialog;
}

inline BOOL RecordingSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetupDialogWindow() = dialog;
    return SCREENSAVERCONFIGUREDIALOG(dialog, message, wParam, lParam);
}

class SetupDialogTest : public PlatformTest {
public:
    void SetUp() override {
        PlatformTest::SetUp();
        Prepare();
    }
    // After a restart of the platform as well: the resources again, no
    // dialog, no probes.
    void Prepare() {
        SaverInstance = instance;
        ResourcesInstall();
        SetupDialogWindow() = 0;
        probes.clear();
    }

    // Runs the setup dialog to its end; its result (1 OK, 0 Cancel).
    INT Run() { return DialogBox(instance, MAKEINTRESOURCE(DLG_SETUP), 0, RecordingSetupProc); }

    // fn runs inside the modal loop once the clock has reached `at` and
    // everything before is done.
    void At(DWORD at, std::function<void()> fn) {
        probes.push_back(std::move(fn));
        HeadlessAt(
            at, [](void* p) { (*(std::function<void()>*)p)(); }, &probes.back());
    }
    // A key pressed at `at` and let go a millisecond later, with Alt or
    // Shift held around it when asked.
    void Press(DWORD at, WORD vk, WORD held = 0) {
        if (held) HeadlessKey(at, held, 1);
        HeadlessKey(at, vk, 1);
        HeadlessKey(at + 1, vk, 0);
        if (held) HeadlessKey(at + 1, held, 0);
    }
    // The letters and digits of text typed one key a millisecond from `at`
    // (upper-case letters with Shift); the time after the last.
    DWORD Type(DWORD at, const std::string& text) {
        for (char c : text) {
            if (c >= 'a' && c <= 'z')
                Press(at, (WORD)(c - 'a' + 'A'));
            else if (c >= 'A' && c <= 'Z')
                Press(at, (WORD)c, VK_SHIFT);
            else
                Press(at, (WORD)c);
            at += 2;
        }
        return at;
    }
    void Click(DWORD at, INT x, INT y) {
        HeadlessMouseMove(at, x, y);
        HeadlessButton(at, 0, 1);
        HeadlessButton(at + 1, 0, 0);
    }
    // A click at the point of control `id` that fx and fy (0 to 1) give
    // across and down its window, worked out when the clock reaches `at`.
    void ClickControl(DWORD at, INT id, double fx = 0.5, double fy = 0.5) {
        At(at, [this, at, id, fx, fy] {
            RECT r;
            GetWindowRect(Item(id), &r);
            Click(at + 1, (INT)(r.left + (r.right - r.left) * fx), (INT)(r.top + (r.bottom - r.top) * fy));
        });
    }

    // ---- inside the dialog ----
    static HWND Dialog() { return SetupDialogWindow(); }
    static HWND Item(INT id) { return GetDlgItem(Dialog(), id); }
    static HWND Box() { return Item(IDC_PRESETS); }
    // A command as the control would send it.
    static void Command(INT id, WORD notification = BN_CLICKED) {
        SendMessage(Dialog(), WM_COMMAND, (WPARAM)id, MAKELPARAM(Item(id), notification));
    }
    // A click on a button as the mouse gives it: the check of an automatic
    // button changes first, then the command.
    static void Toggle(INT id) {
        HWND button = Item(id);
        if (IsDlgButtonChecked(Dialog(), id))
            CheckDlgButton(Dialog(), id, 0);
        else
            CheckDlgButton(Dialog(), id, 1);
        SendMessage(Dialog(), WM_COMMAND, (WPARAM)id, MAKELPARAM(button, BN_CLICKED));
    }
    // WM_HSCROLL as scroll bar `bar` sends it.
    static void Scroll(INT bar, WPARAM code, INT thumb = 0) {
        SendMessage(Dialog(), WM_HSCROLL, code, MAKELPARAM((WORD)thumb, Item(bar)));
    }
    static INT Position(INT bar) { return GetScrollPos(Item(bar), SB_CTL); }
    static std::string Text(INT id) {
        char buffer[1024];
        GetDlgItemText(Dialog(), id, buffer, sizeof buffer);
        return buffer;
    }
    static bool Checked(INT id) { return IsDlgButtonChecked(Dialog(), id) != 0; }
    static std::string Line(INT index) {
        LRESULT n = SendMessage(Box(), CB_GETLBTEXTLEN, (WPARAM)index, 0);
        if (n < 0) return "<none>";
        std::string s((size_t)n + 1, '\0');
        LPARAM p = FarPointerMake(&s[0]);
        SendMessage(Box(), CB_GETLBTEXT, (WPARAM)index, p);
        FarPointerRelease(p);
        s.resize((size_t)n);
        return s;
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> out;
        LRESULT n = SendMessage(Box(), CB_GETCOUNT, 0, 0);
        for (INT i = 0; i < n; i++) out.push_back(Line(i));
        return out;
    }
    // The preset box's edit field, as typed.
    static void SetName(const std::string& name) { SetWindowText(Box(), name.c_str()); }
    // A line picked in the box: selected (which fills the field), then the
    // notification the box sends.
    static void Pick(INT index) {
        SendMessage(Box(), CB_SETCURSEL, (WPARAM)index, 0);
        Command(IDC_PRESETS, CBN_SELCHANGE);
    }
    // The five bars' positions and the five mirrors' texts, in the settings
    // table's order (Waves, Rate, Type, Delay, Tweak).
    static std::vector<INT> Positions() {
        std::vector<INT> out;
        for (const SettingInfo& s : SettingTable)
            if (s.scrollBar) out.push_back(Position((INT)s.scrollBar));
        return out;
    }
    static std::vector<std::string> Mirrors() {
        std::vector<std::string> out;
        for (const SettingInfo& s : SettingTable)
            if (s.scrollBar) out.push_back(Text((INT)s.mirror));
        return out;
    }
    // The ids of the checked effect buttons.
    static std::vector<UINT> CheckedEffects() {
        std::vector<UINT> out;
        for (const EffectButton& b : EffectButtons)
            if (Checked((INT)b.id)) out.push_back(b.id);
        return out;
    }
    static INT FocusId() { return GetDlgCtrlID(GetFocus()); }

    // ---- control.ini ----
    std::string Profile() const { return ReadFile(ProfilePath()); }
    // Its lines, without their line ends.
    std::vector<std::string> ProfileLines() const {
        std::vector<std::string> out;
        std::istringstream in(Profile());
        std::string line;
        while (std::getline(in, line)) out.push_back(line);
        return out;
    }
    // The lines of the keys SAVED_..., in the file's order.
    std::vector<std::string> SavedKeyLines() const {
        std::vector<std::string> out;
        for (const std::string& line : ProfileLines())
            if (line.rfind("SAVED_", 0) == 0) out.push_back(line);
        return out;
    }

    std::deque<std::function<void()>> probes;
};

// The nine built-in presets in the box's sorted order.
inline const std::vector<std::string>& SortedBuiltIns() {
    static const std::vector<std::string> lines = {
        "Center Fire ..... [2,32,13,26,20,0,4]",  "Default ..... [2,38,21,30,20,1,4]",
        "Inhale/Exhale ..... [2,42,21,20,2,1,2]", "Interfere ..... [2,29,17,26,3,1,4]",
        "Ripples ..... [2,42,18,20,20,0,0]",      "Stressed Out ..... [2,32,11,26,20,1,4]",
        "This End Up ..... [2,32,10,26,20,1,2]",  "Two for One ..... [2,32,15,26,20,0,1]",
        "Wrinkles ..... [2,32,12,26,20,1,4]",
    };
    return lines;
}
