// The dialog keyboard: Tab and Shift+Tab over the tab stops, the arrow keys
// within a group, Enter for the default push button, Escape for Cancel, and
// mnemonics (Alt plus the letter after "&", or the letter alone where the
// focused control does not take characters), and Alt+Space for the system
// menu. Each control says through WM_GETDLGCODE which of these keys (Alt+Space
// aside) it keeps for itself.
#include <vector>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/user/user_internal.h"

// The dialog's controls in template order (the first on top of the z-order).
static std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> list;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
    return list;
}

static int IndexOf(const std::vector<HWND>& list, HWND control) {
    for (size_t i = 0; i < list.size(); i++)
        if (list[i] == control) return (int)i;
    return -1;
}

static DWORD StyleOf(HWND window) { return (DWORD)GetWindowLong(window, GWL_STYLE); }
// A control the keyboard may reach: shown (its own WS_VISIBLE: the dialog
// itself is still hidden at WM_INITDIALOG) and enabled.
static int Usable(HWND control) { return (StyleOf(control) & WS_VISIBLE) && IsWindowEnabled(control); }
static LRESULT CodeOf(HWND control) { return SendMessage(control, WM_GETDLGCODE, 0, 0); }
static int IsPushCode(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The group of list[i]: from the last WS_GROUP control at or before it to
// the next WS_GROUP control after it (not included).
static void GroupOf(const std::vector<HWND>& list, int i, int* start, int* end) {
    int s = i;
    while (s > 0 && !(StyleOf(list[(size_t)s]) & WS_GROUP)) s--;
    int e = i + 1;
    while (e < (int)list.size() && !(StyleOf(list[(size_t)e]) & WS_GROUP)) e++;
    *start = s;
    *end = e;
}

// The direct child of the dialog that holds window (a combo box for its edit).
static HWND ControlOf(HWND dialog, HWND window) {
    while (window && GetParent(window) != dialog) {
        if (!(StyleOf(window) & WS_CHILD)) return 0;
        window = GetParent(window);
    }
    return window;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = Controls(dialog);
    if (list.empty()) return 0;
    int i = IndexOf(list, ControlOf(dialog, control));
    if (i < 0) i = 0;
    int start, end;
    GroupOf(list, i, &start, &end);
    int n = end - start;
    for (int k = 1; k < n; k++) {
        int j = start + ((i - start + (previous ? -k : k)) % n + n) % n;
        if (Usable(list[(size_t)j])) return list[(size_t)j];
    }
    return list[(size_t)i];
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = Controls(dialog);
    int n = (int)list.size();
    if (!n) return 0;
    HWND from = ControlOf(dialog, control);
    int i = IndexOf(list, from);
    // from a radio button, the rest of its group is not another stop
    int groupStart = -1, groupEnd = -1;
    if (i >= 0 && (CodeOf(from) & DLGC_RADIOBUTTON)) GroupOf(list, i, &groupStart, &groupEnd);
    for (int k = 1; k <= n; k++) {
        int j = i < 0 ? (previous ? n - k : k - 1) : ((i + (previous ? -k : k)) % n + n) % n;
        HWND c = list[(size_t)j];
        if (j >= groupStart && j < groupEnd) continue;
        if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
    }
    return i >= 0 ? from : 0;
}

HWND DialogTabTarget(HWND dialog, HWND control) {
    if (!control || !(CodeOf(control) & DLGC_RADIOBUTTON)) return control;
    std::vector<HWND> list = Controls(dialog);
    int i = IndexOf(list, control);
    if (i < 0) return control;
    int start, end;
    GroupOf(list, i, &start, &end);
    for (int j = start; j < end; j++) {
        HWND c = list[(size_t)j];
        if ((CodeOf(c) & DLGC_RADIOBUTTON) && Usable(c) && SendMessage(c, BM_GETCHECK, 0, 0)) return c;
    }
    return control;
}

static int IsEditControl(HWND control) {
    Window* w = WindowGet(control);
    return w && w->cls && lstrcmpi(w->cls->name.c_str(), "EDIT") == 0;
}

void DialogSetFocus(HWND dialog, HWND control) {
    if (!control) return;
    // An edit control reached from the keyboard has its whole text selected.
    // Only an edit control hears EM_SETSEL: other controls that answer
    // DLGC_HASSETSEL give the number a meaning of their own (CB_LIMITTEXT
    // for a combo box, which selects its field as it takes the focus).
    if (IsEditControl(control) && (CodeOf(control) & DLGC_HASSETSEL))
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    SetFocus(control);
}

// ---- the keys ---------------------------------------------------------------------------

// Enter and Escape: the command of a button, unless that button is there
// and disabled. 1 in either case (the key is used up).
static BOOL PressCommand(HWND dialog, WORD id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return TRUE;
    }
    SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(button, BN_CLICKED));
    return TRUE;
}

static BOOL Enter(HWND dialog, HWND focus, LRESULT code) {
    // the focused push button, else the default one, else IDOK
    if (focus && IsPushCode(code)) return PressCommand(dialog, (WORD)GetDlgCtrlID(ControlOf(dialog, focus)));
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : (WORD)IDOK;
    return PressCommand(dialog, id);
}

static BOOL Arrow(HWND dialog, HWND focus, BOOL previous) {
    HWND from = ControlOf(dialog, focus);
    HWND next = from;
    // static controls are passed over
    for (int guard = 0; guard < 256; guard++) {
        next = GetNextDlgGroupItem(dialog, next, previous);
        if (!next || next == from || !(CodeOf(next) & DLGC_STATIC)) break;
    }
    if (!next || next == from) return TRUE;
    DialogSetFocus(dialog, next);
    // a radio button is clicked as the arrows reach it
    if (CodeOf(next) & DLGC_RADIOBUTTON) ButtonClick(next);
    return TRUE;
}

// The control whose text has `letter` after its "&", looked for from the
// control after `from` on, in template order; 0 when none.
static HWND MnemonicControl(HWND dialog, HWND from, char letter) {
    std::vector<HWND> list = Controls(dialog);
    int n = (int)list.size();
    int i = IndexOf(list, from);
    for (int k = 1; k <= n; k++) {
        HWND c = list[(size_t)(((i + k) % n + n) % n)];
        if (!Usable(c)) continue;
        LRESULT code = CodeOf(c);
        // an edit control's text is what was typed, not a label
        if (code & (DLGC_HASSETSEL | DLGC_WANTCHARS)) continue;
        if ((StyleOf(c) & SS_NOPREFIX) && (code & DLGC_STATIC)) continue;
        char text[256];
        GetWindowText(c, text, sizeof text);
        if (LookMnemonic(text) == letter) return c;
    }
    return 0;
}

static BOOL Mnemonic(HWND dialog, HWND focus, char letter) {
    HWND c = MnemonicControl(dialog, ControlOf(dialog, focus), letter);
    if (!c) return FALSE;
    LRESULT code = CodeOf(c);
    if (code & DLGC_STATIC) {
        // a label hands the focus to the next control that can take it
        std::vector<HWND> list = Controls(dialog);
        int n = (int)list.size(), i = IndexOf(list, c);
        for (int k = 1; k < n; k++) {
            HWND next = list[(size_t)((i + k) % n)];
            if (!Usable(next) || (CodeOf(next) & DLGC_STATIC)) continue;
            DialogSetFocus(dialog, DialogTabTarget(dialog, next));
            return TRUE;
        }
        return TRUE;
    }
    DialogSetFocus(dialog, c);
    if ((code & DLGC_BUTTON) && IsWindow(c)) ButtonClick(c);
    return TRUE;
}

static char Upper(WPARAM c) { return (char)(c >= 'a' && c <= 'z' ? c - 32 : c); }

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) return FALSE;
    HWND focus = msg->hwnd != dialog ? msg->hwnd : 0;
    LRESULT code = 0;
    if (focus) {
        LPARAM record = FarPointerMake(msg);
        code = SendMessage(focus, WM_GETDLGCODE, msg->wParam, record);
        FarPointerRelease(record);
    }
    if (m == WM_SYSCHAR && msg->wParam == ' ') {
        // Alt+Space opens the system menu, whatever the focused control wants
        SendMessage(dialog, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return TRUE;
    }
    if (code & DLGC_WANTMESSAGE) return FALSE;
    if (m == WM_SYSCHAR) {
        // Alt+letter: a mnemonic
        if (!Mnemonic(dialog, focus, Upper(msg->wParam))) MessageBeep(0);
        return TRUE;
    }
    if (m == WM_CHAR) {
        if (code & (DLGC_WANTCHARS | DLGC_HASSETSEL)) return FALSE;
        if (msg->wParam <= ' ' || msg->wParam > 0xFF) return FALSE;
        return Mnemonic(dialog, focus, Upper(msg->wParam));
    }
    int shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (msg->wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return FALSE;
        HWND next = DialogTabTarget(dialog, GetNextDlgTabItem(dialog, focus, shift ? TRUE : FALSE));
        if (next) DialogSetFocus(dialog, next);
        return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (code & DLGC_WANTARROWS) return FALSE;
        if (!focus) return TRUE;
        return Arrow(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
    case VK_RETURN: return Enter(dialog, focus, code);
    case VK_ESCAPE: return PressCommand(dialog, IDCANCEL);
    default: return FALSE;
    }
}
