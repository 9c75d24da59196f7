// The unlock prompt: the close attempt's question, the prompt that a
// protected saver shows centred over itself (template 2001), and the short
// notice after a wrong password (template 110). The prompt keeps the user
// from leaving it: it refuses to be deactivated and swallows the system
// commands that would switch or close windows, until the notice needs the
// activation.
#include <cstdio>
#include <cstring>

#include "common/records.h"
#include "common/setting_values.h"
#include "password/password.h"
#include "platform/platform.h"
#include "resources/resources.h"

const char SaverName[] = "Moiray";
INT NoticeOpen;
INT NoticeClosing;
INT LockArmed;

// A prompt that could not be shown is said once per run, not at every key;
// so is an armed lock that finds no password to check against.
static INT PromptFailureSaid;
static INT NoPasswordSaid;

static INT ProtectionOn() {
    // read by the flag's rule ("1", "yes", "0x1", ... are on), as LoadSettings
    // reads it for the grab and the setup dialog
    return ReadFlagValue(SaverStrings.sectionName, SaverStrings.pwProtectedKey, 0, SaverStrings.fileName);
}

void UnlockRunStart() {
    LockArmed = 0;
    NoticeOpen = 0;
    NoticeClosing = 0;
    PromptFailureSaid = 0;
    NoPasswordSaid = 0;
}

void ArmLock() {
    if (LockArmed || !ProtectionOn()) return;
    char stored[PasswordValueCapacity];
    if (ReadStoredPassword(stored, sizeof stored) > 0) LockArmed = 1;
}

INT PromptReady() {
    if (PlatformHosted() || (!LockArmed && !ProtectionOn())) return 1;
    static const UINT templates[] = {DLG_GETPASSWORD, DLG_INVALIDPASSWORD};
    for (UINT id : templates) {
        char why[160];
        if (PlatformDialogCanShow(MAKEINTRESOURCE(id), why, sizeof why)) continue;
        fprintf(stderr, "moiray: the password prompt cannot be shown (%s); the saver does not start\n", why);
        return 0;
    }
    return 1;
}

static void PromptFailed(const char* why) {
    if (PromptFailureSaid) return;
    PromptFailureSaid = 1;
    fprintf(stderr, "moiray: the password prompt could not be shown (%s); the saver stays locked\n", why);
}

INT AskPassword(HWND window) {
    // In a host's window the host locks: the saver never asks; nor in a
    // desktop window of its own, which locks nothing (--window).
    if (PlatformHosted() || PlatformInWindow()) return 1;
    HINSTANCE instance = (HINSTANCE)GetWindowWord(window, GWW_HINSTANCE);
    // Read at every call, so that protection switched on by the setup dialog
    // counts at the next close attempt. An armed lock stays shut whatever
    // control.ini says now (or if it is gone).
    ArmLock();
    if (!LockArmed && !ProtectionOn()) return 1;
    FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(&DLGGETPASSWORD), instance);
    if (proc == 0) {
        PromptFailed("no procedure instance");
        return 0;
    }
    INT result = DialogBox(instance, MAKEINTRESOURCE(DLG_GETPASSWORD), window, reinterpret_cast<DLGPROC>(proc));
    FreeProcInstance(proc);
    // A prompt that could not be made counts as a failed check, never as
    // leave to close.
    if (result == -1) PromptFailed("no dialog");
    // The right password: a desktop's session lock goes with the saver.
    if (result == 1) PlatformUnlockSession();
    return result == 1 ? 1 : 0;
}

// The prompt's start: the exclamation icon, the saver's name, centred on
// the screen whatever the template says, the box limited, shown, and Close
// greyed in its system menu so that only the password or Cancel ends it.
static void PromptStart(HWND dialog) {
    SendDlgItemMessage(dialog, IDC_PASSWORD_ICON, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
    SetWindowText(dialog, SaverName);
    // centred on the primary monitor (the whole screen when it is one); a
    // prompt larger than the monitor keeps its top-left corner on it, so
    // that its caption and box are there to see
    RECT r, area;
    GetWindowRect(dialog, &r);
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    INT left = (INT)((area.left + area.right) / 2 + (INT)(r.left - r.right) / 2);
    INT top = (INT)((area.top + area.bottom) / 2 + (INT)(r.top - r.bottom) / 2);
    if (left < area.left) left = (INT)area.left;
    if (top < area.top) top = (INT)area.top;
    MoveWindow(dialog, left, top, (INT)(r.right - r.left), (INT)(r.bottom - r.top), FALSE);
    PostMessage(GetDlgItem(dialog, IDC_PASSWORD), EM_LIMITTEXT, PasswordMaxLength, 0);
    ShowWindow(dialog, SW_SHOWNORMAL);
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED);
}

// The prompt ends without the password: its system menu as the system's
// again, the result 0.
static void PromptRefuse(HWND dialog) {
    GetSystemMenu(dialog, TRUE);
    EndDialog(dialog, 0);
}

// OK: 1 when the typed text is the password (the prompt ends with 1);
// otherwise the notice, over the prompt, and the prompt ends with 0.
static BOOL PromptCheck(HWND dialog) {
    char typed[PasswordCapacity];
    char stored[PasswordValueCapacity];
    GetDlgItemText(dialog, IDC_PASSWORD, typed, sizeof typed);
    INT right = 0;
    if (ReadStoredPassword(stored, sizeof stored) > 0 || !LockArmed) {
        right = PasswordMatches(typed, stored);
    } else if (!NoPasswordSaid) {
        // fail closed: with no password to check against nothing opens
        NoPasswordSaid = 1;
        fprintf(stderr, "moiray: no password can be read from %s; the saver stays locked\n", SaverStrings.fileName);
    }
    explicit_bzero(typed, sizeof typed);
    if (right) {
        EndDialog(dialog, 1);
        return 1;
    }
    HINSTANCE instance = (HINSTANCE)GetWindowWord(dialog, GWW_HINSTANCE);
    NoticeOpen = 1;
    FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(&DLGINVALIDPASSWORD), instance);
    if (proc != 0) {
        DialogBox(instance, MAKEINTRESOURCE(DLG_INVALIDPASSWORD), dialog, reinterpret_cast<DLGPROC>(proc));
        FreeProcInstance(proc);
    }
    NoticeOpen = 0;
    PromptRefuse(dialog);
    return 0;
}

BOOL DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: PromptStart(dialog); return 1;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        // the prompt stays active, unless the notice is to have the activation
        return wParam == 0 && !NoticeOpen ? 1 : 0;
    case WM_COMMAND:
        if (wParam == IDOK) return PromptCheck(dialog);
        if (wParam == IDCANCEL) PromptRefuse(dialog);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW: return NoticeOpen ? 0 : 1;
        case SC_CLOSE:
        case SC_TASKLIST:
        case SC_HOTKEY: return 1;
        }
        return 0;
    }
    return 0;
}

BOOL DLGINVALIDPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        NoticeClosing = 0;
        SendDlgItemMessage(dialog, IDC_PASSWORD_ICON, STM_SETICON, LoadIcon(0, IDI_HAND), 0);
        ShowWindow(dialog, SW_SHOWNORMAL);
        SetWindowText(dialog, SaverName);
        return 1;
    case WM_COMMAND:
        // OK, Enter and Escape alike
        NoticeClosing = 1;
        EndDialog(dialog, 1);
        return 1;
    case WM_NCACTIVATE: return wParam == 0 && !NoticeClosing ? 1 : 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_TASKLIST:
        case SC_HOTKEY: return 1;
        }
        return 0;
    }
    return 0;
}
