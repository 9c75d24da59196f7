// The dialog window: its class, its record, the procedure that calls the
// dialog procedure before the default handling (DefDlgProc), the default
// push button, and the calls that reach a dialog's controls by id.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/user/user_internal.h"

static std::unordered_map<HWND, std::unique_ptr<DialogRecord>> g_records;

DialogRecord* DialogGet(HWND dialog) {
    auto it = g_records.find(dialog);
    return it == g_records.end() ? nullptr : it->second.get();
}

// The dialog procedure sees every message once the window has its record;
// its nonzero answer means handled (for WM_INITDIALOG it is the answer:
// nonzero, set the focus to the first tab stop).
static LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE && g_dialogBeingMade) {
        g_dialogBeingMade->window = dialog;
        g_records[dialog].reset(g_dialogBeingMade);
        g_dialogBeingMade = nullptr;
    }
    DialogRecord* d = DialogGet(dialog);
    if (d && d->proc) {
        DLGPROC proc = d->proc;
        BOOL handled = proc(dialog, message, wParam, lParam);
        if (message == WM_INITDIALOG) return handled;
        // a deactivation the procedure handled is refused, as the message's
        // own result, 0, says to the window system (the unlock prompt
        // keeps the activation so)
        if (message == WM_NCACTIVATE && handled) return 0;
        if (handled && message != WM_NCDESTROY) return handled;
    }
    return DefDlgProc(dialog, message, wParam, lParam);
}

int DialogWindowClassRegister(HINSTANCE instance) {
    // the records of an earlier start name windows (and fonts) that are gone
    g_records.clear();
    g_dialogBeingMade = nullptr;
    WNDCLASS wc = {};
    wc.style = CS_SAVEBITS; // what a dialog covers comes back as it closes
    wc.lpfnWndProc = DialogWindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.hCursor = LoadCursor(0, IDC_ARROW); // the pointer shows over every dialog
    wc.lpszClassName = DialogClassName;
    if (!RegisterClass(&wc)) return 0;
    return SystemMenuClassRegister(instance);
}

// ---- the default push button ------------------------------------------------------------

static int IsPushCode(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Make `heavy` the one push button of the dialog drawn as the default (0:
// none); each button that changes repaints itself.
static void ShowDefault(HWND dialog, HWND heavy) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
        if (c == heavy && (code & DLGC_UNDEFPUSHBUTTON)) SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        if (c != heavy && (code & DLGC_DEFPUSHBUTTON)) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
}

// The dialog's control that holds `window` (window itself, or its parent
// for the parts of a combo box), and the dialog; 0 when no dialog holds it.
static HWND ControlOfDialog(HWND window, HWND* dialog) {
    HWND control = window;
    for (int depth = 0; control && depth < 8; depth++) {
        HWND parent = GetParent(control);
        if (!(GetWindowLong(control, GWL_STYLE) & WS_CHILD)) return 0;
        if (DialogGet(parent)) {
            *dialog = parent;
            return control;
        }
        control = parent;
    }
    return 0;
}

void DialogFocusChanged(HWND focus) {
    HWND dialog = 0;
    HWND control = ControlOfDialog(focus, &dialog);
    if (!control) return;
    DialogRecord* d = DialogGet(dialog);
    d->lastFocus = focus;
    LRESULT code = SendMessage(control, WM_GETDLGCODE, 0, 0);
    if (IsPushCode(code))
        ShowDefault(dialog, control);
    else
        ShowDefault(dialog, d->defId ? GetDlgItem(dialog, d->defId) : 0);
}

// ---- the default handling -----------------------------------------------------------------

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogRecord* d = DialogGet(dialog);
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_CLOSE: {
        // as the Cancel button would, unless it is there and disabled
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) return 0;
        SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            if (SystemMenuCloseEnabled(dialog)) SendMessage(dialog, WM_CLOSE, 0, 0);
            return 0;
        case SC_KEYMENU:
            if (LOWORD(lParam) == ' ') SystemMenuTrack(dialog, 0);
            return 0;
        case SC_MOUSEMENU: SystemMenuTrack(dialog, 1); return 0;
        default: return DefWindowProc(dialog, message, wParam, lParam);
        }
    case WM_NCLBUTTONDOWN:
        // a press on the system-menu box opens the menu
        if (wParam == HTSYSMENU) SendMessage(dialog, WM_SYSCOMMAND, (WPARAM)(SC_MOUSEMENU | (WPARAM)HTSYSMENU), lParam);
        return 0;
    case WM_NCLBUTTONDBLCLK:
        // a double click on the box closes, as the Close item would
        if (wParam == HTSYSMENU) SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    case DM_GETDEFID: return d && d->defId ? MAKELONG(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        if (!d) return FALSE;
        d->defId = (WORD)wParam;
        // the focused push button stays the one drawn as default
        HWND focus = GetFocus();
        HWND owner = 0;
        HWND control = ControlOfDialog(focus, &owner);
        if (owner == dialog && control && IsPushCode(SendMessage(control, WM_GETDLGCODE, 0, 0)))
            ShowDefault(dialog, control);
        else
            ShowDefault(dialog, d->defId ? GetDlgItem(dialog, d->defId) : 0);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND target;
        if (LOWORD(lParam))
            target = (HWND)wParam;
        else
            target = DialogTabTarget(dialog, GetNextDlgTabItem(dialog, GetFocus(), wParam ? TRUE : FALSE));
        if (target && IsChild(dialog, target)) DialogSetFocus(dialog, target);
        return 0;
    }
    case WM_SETFOCUS: DialogRestoreFocus(dialog); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND focus = GetFocus();
            if (!focus || !IsChild(dialog, focus)) DialogRestoreFocus(dialog);
        }
        return 0;
    case WM_GETFONT: return d ? d->font : 0;
    case WM_SETFONT: return 0; // the controls keep the template's font
    case WM_NCDESTROY:
        if (d) {
            if (d->ownsFont) DeleteObject(d->font);
            g_records.erase(dialog);
        }
        return DefWindowProc(dialog, message, wParam, lParam);
    default: return DefWindowProc(dialog, message, wParam, lParam);
    }
}

void DialogRestoreFocus(HWND dialog) {
    DialogRecord* d = DialogGet(dialog);
    HWND target = d ? d->lastFocus : 0;
    if (target &&
        (!IsChild(dialog, target) || !(GetWindowLong(target, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(target)))
        target = 0;
    if (!target) target = DialogTabTarget(dialog, GetNextDlgTabItem(dialog, 0, FALSE));
    if (target) DialogSetFocus(dialog, target);
}

// ---- controls by id ------------------------------------------------------------------------

HWND GetDlgItem(HWND dialog, INT id) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowWord(c, GWW_ID) == (WORD)id) return c;
    return 0;
}

INT GetDlgCtrlID(HWND control) { return (INT)GetWindowWord(control, GWW_ID); }

void SetDlgItemText(HWND dialog, INT id, LPCSTR text) {
    HWND c = GetDlgItem(dialog, id);
    if (c) SetWindowText(c, text);
}

INT GetDlgItemText(HWND dialog, INT id, LPSTR buffer, INT capacity) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (buffer && capacity > 0) buffer[0] = 0;
        return 0;
    }
    return GetWindowText(c, buffer, capacity);
}

void SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL isSigned) {
    char text[16];
    if (isSigned)
        snprintf(text, sizeof text, "%d", (int)(INT)value);
    else
        snprintf(text, sizeof text, "%u", (unsigned)value);
    SetDlgItemText(dialog, id, text);
}

// The text must be a whole number (blanks around it allowed) that fits in
// 16 bits: 0 to 65535, or -32768 to 32767 when signed.
UINT GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char text[64];
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemText(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t') p++;
    int negative = 0;
    if (isSigned && *p == '-') {
        negative = 1;
        p++;
    }
    if (*p < '0' || *p > '9') return 0;
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > 65535) return 0;
    }
    while (*p == ' ' || *p == '\t') p++;
    if (*p) return 0;
    if (negative) value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
    if (translated) *translated = TRUE;
    return (UINT)(value & 0xFFFF);
}

void CheckDlgButton(HWND dialog, INT id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND dialog, INT id) { return (UINT)SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0); }

void CheckRadioButton(HWND dialog, INT first, INT last, INT check) {
    for (INT id = first; id <= last && id >= first; id++) {
        SendDlgItemMessage(dialog, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        if (id == 32767) break;
    }
}

LRESULT SendDlgItemMessage(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, message, wParam, lParam) : 0;
}
