// The change-password dialog (template 2000), run by the setup dialog's
// "&Set Password...". Set mode, when no password is stored: the new password
// typed twice. Change mode, when one is: the old password first, then the
// new one twice. Help comes from context 9000 of control.hlp, by "&Help" or
// by F1 (the help hook's HelpMessage).
#include <cstring>

#include "common/records.h"
#include "common/save_failure.h"
#include "password/password.h"
#include "resources/resources.h"

char StoredPassword[PasswordValueCapacity];
INT HelpStarted;

enum : DWORD { PasswordHelpContext = 9000 };

static void EnableItem(HWND dialog, INT id, BOOL on) { EnableWindow(GetDlgItem(dialog, id), on); }

// The box's text is empty; the copy of it is cleared at once.
static int BoxEmpty(HWND dialog, INT id) {
    char text[PasswordCapacity];
    GetDlgItemText(dialog, id, text, sizeof text);
    int empty = text[0] == 0;
    explicit_bzero(text, sizeof text);
    return empty;
}

static void ChangeStart(HWND dialog) {
    PostMessage(GetDlgItem(dialog, IDC_OLDPASSWORD), EM_LIMITTEXT, PasswordMaxLength, 0);
    PostMessage(GetDlgItem(dialog, IDC_NEWPASSWORD), EM_LIMITTEXT, PasswordMaxLength, 0);
    PostMessage(GetDlgItem(dialog, IDC_RETYPEPASSWORD), EM_LIMITTEXT, PasswordMaxLength, 0);
    ReadStoredPassword(StoredPassword, sizeof StoredPassword);
    if (StoredPassword[0]) {
        // change mode: the old password first
        EnableItem(dialog, IDC_NEWPASSWORD, FALSE);
        EnableItem(dialog, IDC_NEWPASSWORD_LABEL, FALSE);
        EnableItem(dialog, IDC_RETYPEPASSWORD, FALSE);
        EnableItem(dialog, IDC_RETYPEPASSWORD_LABEL, FALSE);
        SetFocus(GetDlgItem(dialog, IDC_OLDPASSWORD));
    } else {
        // set mode: nothing to give OK until a new password is typed
        EnableItem(dialog, IDC_OLDPASSWORD, FALSE);
        EnableItem(dialog, IDC_OLDPASSWORD_LABEL, FALSE);
        SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
        EnableItem(dialog, IDOK, FALSE);
        SetFocus(GetDlgItem(dialog, IDC_NEWPASSWORD));
    }
}

// Every notification of the Old Password box: the new boxes and their
// labels take input once it holds something. Their texts are kept.
static void OldPasswordChanged(HWND dialog) {
    BOOL on = BoxEmpty(dialog, IDC_OLDPASSWORD) ? FALSE : TRUE;
    EnableItem(dialog, IDC_NEWPASSWORD, on);
    EnableItem(dialog, IDC_NEWPASSWORD_LABEL, on);
    EnableItem(dialog, IDC_RETYPEPASSWORD, on);
    EnableItem(dialog, IDC_RETYPEPASSWORD_LABEL, on);
}

// Every notification of the New Password box: in set mode OK is there, and
// the default button, only while the box holds something.
static void NewPasswordChanged(HWND dialog) {
    if (StoredPassword[0]) {
        EnableItem(dialog, IDOK, TRUE);
        return;
    }
    if (BoxEmpty(dialog, IDC_NEWPASSWORD)) {
        SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
        EnableItem(dialog, IDOK, FALSE);
    } else {
        SendMessage(dialog, DM_SETDEFID, IDOK, 0);
        EnableItem(dialog, IDOK, TRUE);
    }
}

// "&Help" and F1: the help page, or message 1008 when the engine cannot start.
static void HelpRequest(HWND dialog) {
    HelpStarted = WinHelp(dialog, SaverStrings.helpFile, HELP_CONTEXT, PasswordHelpContext) ? 1 : 0;
    if (!HelpStarted) MessageBox(dialog, SaverStrings.noHelpMessage, SaverName, MB_OK);
}

static void HelpClose(HWND dialog) {
    if (HelpStarted) WinHelp(dialog, SaverStrings.helpFile, HELP_QUIT, 0);
}

// OK: 1 when the new password is stored and the dialog ends; 0 when a
// message says what is wrong and the dialog stays.
static BOOL ChangeCheck(HWND dialog) {
    char oldText[PasswordCapacity], newText[PasswordCapacity], retyped[PasswordCapacity];
    GetDlgItemText(dialog, IDC_OLDPASSWORD, oldText, sizeof oldText);
    GetDlgItemText(dialog, IDC_NEWPASSWORD, newText, sizeof newText);
    GetDlgItemText(dialog, IDC_RETYPEPASSWORD, retyped, sizeof retyped);
    // the old password is checked against the value read at the opening
    int oldWrong = StoredPassword[0] && !PasswordMatches(oldText, StoredPassword);
    int mismatch = lstrcmpi(newText, retyped) != 0;
    BOOL result = 0;
    if (oldWrong) {
        MessageBox(dialog, SaverStrings.wrongOldMessage, SaverStrings.changeCaption, MB_ICONSTOP | MB_OK);
        SetDlgItemText(dialog, IDC_NEWPASSWORD, "");
        SetDlgItemText(dialog, IDC_RETYPEPASSWORD, "");
        SetDlgItemText(dialog, IDC_OLDPASSWORD, "");
        SetFocus(GetDlgItem(dialog, IDC_OLDPASSWORD));
    } else if (mismatch) {
        MessageBox(dialog, SaverStrings.mismatchMessage, SaverStrings.changeCaption, MB_ICONSTOP | MB_OK);
        SetDlgItemText(dialog, IDC_NEWPASSWORD, "");
        SetDlgItemText(dialog, IDC_RETYPEPASSWORD, "");
        SetFocus(GetDlgItem(dialog, IDC_NEWPASSWORD));
    } else if (StorePassword(newText)) {
        EndDialog(dialog, 1);
        HelpClose(dialog);
        result = 1;
    } else {
        // the old password stands; the boxes keep what was typed
        SayNotSaved(dialog, IDS_PASSWORDNOTSAVED);
    }
    explicit_bzero(oldText, sizeof oldText);
    explicit_bzero(newText, sizeof newText);
    explicit_bzero(retyped, sizeof retyped);
    return result;
}

BOOL DLGCHANGEPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HelpMessage != 0 && message == HelpMessage) {
        HelpRequest(dialog);
        return 0;
    }
    switch (message) {
    case WM_INITDIALOG: ChangeStart(dialog); return 0;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK: return ChangeCheck(dialog);
        case IDCANCEL:
            EndDialog(dialog, 0);
            HelpClose(dialog);
            return 0;
        case IDC_OLDPASSWORD: OldPasswordChanged(dialog); return 0;
        case IDC_NEWPASSWORD: NewPasswordChanged(dialog); return 0;
        case IDC_PASSWORD_HELP: HelpRequest(dialog); return 0;
        }
        return 0;
    }
    return 0;
}
