// The setup dialog's procedure, run from template 2003 in setup mode: the
// settings on scroll bars with their mirrors, the effect buttons and the
// check boxes, the video-mode text, the presets' buttons (presets.cpp), the
// password options; OK writes all eight settings, Cancel none.
#include <cstdio>

#include "common/save_failure.h"
#include "password/password.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "settings/settings.h"

// Tested in this order; the last checked one gives the effect.
const EffectButton EffectButtons[EffectButtonCount] = {
    {IDC_RAMP, 0}, {IDC_FADE, 1}, {IDC_SMOOTH, 2}, {IDC_COARSE, 3}, {IDC_RANDOM, 4},
};

// The order in which OK writes the settings to control.ini.
static const SettingIndex SaveOrder[SettingCount] = {
    SettingWaves,  SettingRate,  SettingType,        SettingDelay,
    SettingEffect, SettingTweak, SettingPWProtected, SettingShifted,
};

// What the dialog keeps from WM_INITDIALOG to its end: "&Set Password...",
// enabled while protection is on, and OK, which gets the focus back after
// the change-password dialog.
static struct {
    HWND setPassword;
    HWND ok;
} SetupDialog;

INT EffectOfButtons(HWND dialog) {
    INT effect = 4; // none checked: Random
    for (const EffectButton& b : EffectButtons)
        if (IsDlgButtonChecked(dialog, b.id)) effect = b.effect;
    return effect;
}

void CheckEffectButtons(HWND dialog, INT effect) {
    for (const EffectButton& b : EffectButtons) CheckDlgButton(dialog, b.id, b.effect == effect ? 1 : 0);
}

INT SettingOfControls(HWND dialog, const SettingInfo& s) {
    if (s.scrollBar) return GetScrollPos(GetDlgItem(dialog, s.scrollBar), SB_CTL);
    if (s.checkBox) return IsDlgButtonChecked(dialog, s.checkBox) ? 1 : 0;
    return EffectOfButtons(dialog);
}

void VideoModeText(INT bitsPerPixel, INT planes, LPSTR text, INT capacity) {
    if (!text || capacity <= 0) return;
    long bits = (long)bitsPerPixel * planes;
    if (bits >= 32) {
        snprintf(text, (size_t)capacity, "You are running in a true color video mode.");
        return;
    }
    DWORD colours = bits > 0 ? (DWORD)1 << bits : 1;
    if (colours == 256) {
        snprintf(text, (size_t)capacity, "All screen saver features are fully functional in this video mode.");
        return;
    }
    snprintf(text, (size_t)capacity,
             "You are running in a %lu color video mode.  Some animation features are available only in 256 color "
             "video modes.  Please consult the docs for more info.",
             (unsigned long)colours);
}

// Box 1022: what the screen's display mode allows.
static void ShowVideoMode(HWND dialog) {
    char text[256];
    HDC dc = GetDC(0);
    VideoModeText(GetDeviceCaps(dc, BITSPIXEL), GetDeviceCaps(dc, PLANES), text, sizeof text);
    SetDlgItemText(dialog, IDC_VIDEOMODE, text);
    ReleaseDC(0, dc);
}

// Each mirror shows its bar's position, in the table's order.
static void RefreshMirrors(HWND dialog) {
    for (const SettingInfo& s : SettingTable)
        if (s.scrollBar)
            SetDlgItemInt(dialog, s.mirror, (UINT)GetScrollPos(GetDlgItem(dialog, s.scrollBar), SB_CTL), 0);
}

// WM_INITDIALOG: the settings and presets into the controls. TRUE: the
// focus goes to the first tab stop, OK.
static BOOL InitSetupDialog(HWND dialog) {
    LoadSettings();
    LoadPresetList(GetDlgItem(dialog, IDC_PRESETS));
    ShowVideoMode(dialog);
    for (const SettingInfo& s : SettingTable) {
        if (!s.scrollBar) continue;
        HWND bar = GetDlgItem(dialog, s.scrollBar);
        INT value = SaverSettings.*s.field;
        SetScrollRange(bar, SB_CTL, s.low, s.high, FALSE);
        SetScrollPos(bar, SB_CTL, value, TRUE);
        SetDlgItemInt(dialog, s.mirror, (UINT)value, FALSE);
    }
    CheckEffectButtons(dialog, SaverSettings.Effect);
    CheckDlgButton(dialog, IDC_SHIFTED, SaverSettings.Shifted ? 1 : 0);
    CheckDlgButton(dialog, IDC_PWPROTECTED, SaverSettings.PWProtected ? 1 : 0);
    SetupDialog.setPassword = GetDlgItem(dialog, IDC_SETPASSWORD);
    EnableWindow(SetupDialog.setPassword, SaverSettings.PWProtected != 0);
    SetupDialog.ok = GetDlgItem(dialog, IDOK);
    return TRUE;
}

// OK: the controls' values become the settings, and all eight are written,
// in one write of the file: a crash leaves the old eight or the new ones.
// 1 when they were written. A write that fails leaves the file and the
// settings as they were and says why; the dialog then stays open.
static int AcceptSettings(HWND dialog) {
    SaverSettingsRecord before = SaverSettings;
    for (const SettingInfo& s : SettingTable) SaverSettings.*s.field = SettingOfControls(dialog, s);
    PlatformBeginProfileKeys();
    for (SettingIndex i : SaveOrder) {
        char text[8];
        SettingText(text, sizeof text, (WORD)(SaverSettings.*SettingTable[i].field));
        PlatformAddProfileKey(SettingTable[i].key, text);
    }
    if (PlatformWriteProfileKeys(SaverStrings.sectionName, SaverStrings.fileName)) return 1;
    SaverSettings = before;
    SayNotSaved(dialog, IDS_SETTINGSNOTSAVED);
    return 0;
}

// WM_PRESETSFULL, posted by the preset list once the dialog shows.
static void SayPresetsFull(HWND dialog, WPARAM shown, LPARAM kept) {
    char format[256], text[320], caption[128];
    if (LoadString(SaverInstance, IDS_PRESETSFULL, format, sizeof format) <= 0) return;
    snprintf(text, sizeof text, format, (unsigned)shown, (unsigned)kept);
    if (GetWindowText(dialog, caption, sizeof caption) <= 0) caption[0] = 0;
    MessageBox(dialog, text, caption, MB_ICONASTERISK | MB_OK);
}

// "&Password Protected" changed its check: the flag follows, and with it
// "&Set Password...".
static void ToggleProtection(HWND dialog) {
    SaverSettings.PWProtected ^= 1;
    CheckDlgButton(dialog, IDC_PWPROTECTED, SaverSettings.PWProtected ? 1 : 0);
    EnableWindow(SetupDialog.setPassword, SaverSettings.PWProtected != 0);
}

// "&Set Password...": the change-password dialog (template 2000) over this
// one; whatever its end, the focus comes back to OK. Without a callable
// instance of its procedure nothing happens.
static void ChangePassword(HWND dialog) {
    FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(&DLGCHANGEPASSWORD), SaverInstance);
    if (proc == 0) return;
    DialogBox(SaverInstance, MAKEINTRESOURCE(DLG_CHANGEPASSWORD), dialog, reinterpret_cast<DLGPROC>(proc));
    FreeProcInstance(proc);
    SendMessage(dialog, WM_NEXTDLGCTL, SetupDialog.ok, TRUE);
}

// WM_HSCROLL from one of the five bars: a line or page moves it by one, the
// thumb's release puts it where the thumb was let go, Top and Bottom at the
// ends; dragging itself moves nothing. Then every mirror shows its bar.
static void ScrollSetting(HWND dialog, WPARAM code, LPARAM lParam) {
    HWND bar = (HWND)HIWORD(lParam);
    int ours = 0;
    for (const SettingInfo& s : SettingTable) ours |= s.scrollBar && GetDlgItem(dialog, s.scrollBar) == bar;
    if (!ours) return;
    INT low, high;
    GetScrollRange(bar, SB_CTL, &low, &high);
    long position = GetScrollPos(bar, SB_CTL);
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP: position--; break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: position++; break;
    case SB_THUMBPOSITION: position = (INT)LOWORD(lParam); break;
    case SB_TOP: position = low; break;
    case SB_BOTTOM: position = high; break;
    default: break; // SB_THUMBTRACK, SB_ENDSCROLL and anything else
    }
    if (position < low) position = low;
    if (position > high) position = high;
    SetScrollPos(bar, SB_CTL, (INT)position, TRUE);
    RefreshMirrors(dialog);
}

// WM_COMMAND: TRUE for OK and Cancel, which end the dialog; FALSE otherwise.
static BOOL SetupCommand(HWND dialog, WPARAM id, WORD notification) {
    HWND box = GetDlgItem(dialog, IDC_PRESETS);
    switch (id) {
    case IDOK:
        if (AcceptSettings(dialog)) EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_PWPROTECTED: ToggleProtection(dialog); return FALSE;
    case IDC_SETPASSWORD: ChangePassword(dialog); return FALSE;
    case IDC_PRESETS:
        if (notification == CBN_SELCHANGE) ApplyPresetLine(dialog);
        return FALSE;
    case IDC_SAVEPRESET:
        AddPresetFromControls(dialog);
        RewritePresetKeys(box);
        return FALSE;
    case IDC_DELETEPRESET:
        DeleteSelectedPreset(dialog);
        RewritePresetKeys(box);
        return FALSE;
    default: return FALSE;
    }
}

BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return InitSetupDialog(dialog);
    case WM_COMMAND: return SetupCommand(dialog, wParam, HIWORD(lParam));
    case WM_HSCROLL: ScrollSetting(dialog, wParam, lParam); return FALSE;
    case WM_PRESETSFULL: SayPresetsFull(dialog, wParam, lParam); return TRUE;
    default: return FALSE;
    }
}
