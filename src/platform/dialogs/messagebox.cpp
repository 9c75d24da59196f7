// Message boxes: a dialog laid out at run time around its text (the icon at
// the left, the text wrapped beside it, the buttons centred below), centred
// over its owner or the screen, and run through the modal loop with the
// WH_MSGFILTER hook told MSGF_MESSAGEBOX.
#include "platform/dialogs/dialogs_internal.h"
#include "platform/platform.h"

enum : INT { MessageIconId = 100, MessageTextId = 101 };

struct MessageBoxState {
    HICON icon;
    int hasCancel;
};

// The box's state is the far pointer WM_INITDIALOG brought, kept in its record.
static MessageBoxState* StateOf(HWND dialog) {
    DialogRecord* d = DialogGet(dialog);
    return d ? (MessageBoxState*)FarPointerGet(d->param) : nullptr;
}

static BOOL MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        MessageBoxState* state = StateOf(dialog);
        if (state && state->icon) SendDlgItemMessage(dialog, MessageIconId, STM_SETICON, state->icon, 0);
        return TRUE;
    }
    case WM_COMMAND: {
        // without a Cancel button, Escape and Close mean OK
        MessageBoxState* state = StateOf(dialog);
        if (wParam == IDOK) EndDialog(dialog, IDOK);
        if (wParam == IDCANCEL) EndDialog(dialog, state && state->hasCancel ? IDCANCEL : IDOK);
        return TRUE;
    }
    default: return FALSE;
    }
}

static HICON IconOf(UINT type) {
    switch (type & 0x00F0) {
    case MB_ICONHAND: return LoadIcon(0, IDI_HAND);
    case MB_ICONQUESTION: return LoadIcon(0, IDI_QUESTION);
    case MB_ICONEXCLAMATION: return LoadIcon(0, IDI_EXCLAMATION);
    case MB_ICONASTERISK: return LoadIcon(0, IDI_ASTERISK);
    default: return 0;
    }
}

// Pixels to dialog units, rounded up so that nothing laid out in pixels is cut.
static INT UnitsX(INT pixels, INT baseX) { return (INT)((pixels * 4 + baseX - 1) / baseX); }
static INT UnitsY(INT pixels, INT baseY) { return (INT)((pixels * 8 + baseY - 1) / baseY); }

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (owner && !IsWindow(owner)) owner = 0;
    LONG units = GetDialogBaseUnits();
    INT baseX = (INT)LOWORD(units), baseY = (INT)HIWORD(units);
    if (!baseX || !baseY) return 0;
    MessageBoxState state = {IconOf(type), (type & 0x000F) == MB_OKCANCEL};

    // the text's size, wrapped at most two thirds of the screen wide
    INT screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT textRect = {0, 0, (INT)(screenW * 2 / 3), 0};
    HDC dc = GetDC(0);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DrawText(dc, text ? text : "", -1, &textRect, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
    ReleaseDC(0, dc);

    // the layout in dialog units: margins of two characters, the icon at the
    // left with the text beside it (both centred on the taller), the buttons
    // of 40 by 14 below
    INT margin = 8, gap = 6;
    INT iconSide = state.icon ? UnitsX(IconSize(), baseX) : 0, iconHigh = state.icon ? UnitsY(IconSize(), baseY) : 0;
    INT textW = UnitsX((INT)(textRect.right - textRect.left), baseX);
    INT textH = UnitsY((INT)(textRect.bottom - textRect.top), baseY);
    INT rowH = textH > iconHigh ? textH : iconHigh;
    INT textX = (INT)(state.icon ? margin + iconSide + margin : margin);
    INT buttonW = 40, buttonH = 14, buttons = state.hasCancel ? 2 : 1;
    INT buttonsW = (INT)(buttons * buttonW + (buttons - 1) * gap);
    INT width = (INT)(textX + textW + margin);
    if (width < buttonsW + 2 * margin) width = (INT)(buttonsW + 2 * margin);
    INT buttonY = (INT)(margin + rowH + margin);
    INT height = (INT)(buttonY + buttonH + gap);
    INT buttonX = (INT)((width - buttonsW) / 2);

    DialogItemTemplate items[4];
    INT count = 0;
    if (state.icon)
        items[count++] = {MessageIconId, "STATIC", "", SS_ICON, margin, (INT)(margin + (rowH - iconHigh) / 2),
                          iconSide,      iconHigh};
    items[count++] = {
        MessageTextId, "STATIC", text ? text : "", SS_LEFT | SS_NOPREFIX, textX, (INT)(margin + (rowH - textH) / 2),
        textW,         textH};
    items[count++] = {IDOK,    "BUTTON", "OK",    BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                      buttonX, buttonY,  buttonW, buttonH};
    if (state.hasCancel)
        items[count++] = {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, (INT)(buttonX + buttonW + gap),
                          buttonY,  buttonW,  buttonH};
    DialogTemplate t = {};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = width;
    t.cy = height;
    t.caption = caption ? caption : "Error";
    t.items = items;
    t.itemCount = count;

    LPARAM param = FarPointerMake(&state);
    HWND box = DialogCreate(0, &t, owner, MessageBoxProc, param, MSGF_MESSAGEBOX);
    if (!box) {
        FarPointerRelease(param);
        return 0;
    }
    // centred over the owner (the top-level window of the one given), or over
    // the primary monitor
    RECT over, r;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &over, 0);
    DialogRecord* d = DialogGet(box);
    if (d && d->owner) GetWindowRect(d->owner, &over);
    GetWindowRect(box, &r);
    INT w = (INT)(r.right - r.left), h = (INT)(r.bottom - r.top);
    INT x = (INT)(over.left + (over.right - over.left - w) / 2), y = (INT)(over.top + (over.bottom - over.top - h) / 2);
    if (x + w > screenW) x = (INT)(screenW - w);
    if (y + h > screenH) y = (INT)(screenH - h);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    MoveWindow(box, x, y, w, h, FALSE);
    // a box with an icon rings the bell as it opens, with its icon's sound
    if (state.icon) MessageBeep(type & 0x00F0);
    INT result = DialogRunModal(box);
    FarPointerRelease(param);
    return result > 0 ? result : (INT)IDOK;
}
