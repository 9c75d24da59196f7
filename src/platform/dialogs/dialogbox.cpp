// Modal dialogs: the registry of templates, building a dialog from its
// template (its font and base units, its window, its controls), the modal
// loop, DialogBox and EndDialog. A template is found by number or
// (case-insensitively) by name.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/gdi/text.h"
#include "platform/platform.h"
#include "platform/user/user_internal.h"

struct DialogEntry {
    uintptr_t number; // the template's number, or 0 for a named one
    std::string name;
    const DialogTemplate* dialogTemplate;
};

static std::vector<DialogEntry> g_dialogs;

static DialogEntry* FindEntry(LPCSTR name) {
    if (!name) return nullptr;
    for (auto& e : g_dialogs) {
        if (IS_INTRESOURCE(name)) {
            if (e.number && e.number == (uintptr_t)name) return &e;
        } else if (!e.number && lstrcmpi(e.name.c_str(), name) == 0) {
            return &e;
        }
    }
    return nullptr;
}

void PlatformRegisterDialog(LPCSTR name, const DialogTemplate* dialogTemplate) {
    if (!name || (IS_INTRESOURCE(name) && (uintptr_t)name == 0)) return;
    DialogEntry* e = FindEntry(name);
    if (!dialogTemplate) {
        // registering nothing takes a template away
        if (e) g_dialogs.erase(g_dialogs.begin() + (e - g_dialogs.data()));
        return;
    }
    if (!e) {
        g_dialogs.push_back(DialogEntry{});
        e = &g_dialogs.back();
        e->number = IS_INTRESOURCE(name) ? (uintptr_t)name : 0;
        if (!e->number) e->name = name;
    }
    e->dialogTemplate = dialogTemplate;
}

const DialogTemplate* PlatformFindDialog(LPCSTR name) {
    DialogEntry* e = FindEntry(name);
    return e ? e->dialogTemplate : nullptr;
}

// ---- building the dialog ------------------------------------------------------------

// The template's font: its face at its point size for the screen's DPI, in
// the classic dialogs' bold; the system font when the template names none.
static HFONT TemplateFont(const DialogTemplate* t, int* owned) {
    *owned = 0;
    if (!t->faceName || !t->faceName[0] || t->pointSize <= 0) return (HFONT)GetStockObject(SYSTEM_FONT);
    LOGFONT lf = {};
    lf.lfHeight = (INT)-MulDiv(t->pointSize, PlatformDpi(), 72);
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    strncpy(lf.lfFaceName, t->faceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&lf);
    if (font) *owned = 1;
    return font;
}

// Dialog base units of a font (the GDI works them out as the classic dialog
// manager did: the average width of the 52 letters and the cell height).
// 0 when the font cannot be measured.
static int FontBaseUnits(HFONT font, INT* baseX, INT* baseY) {
    DWORD units = FontDialogBaseUnits(font);
    *baseX = (INT)LOWORD(units);
    *baseY = (INT)HIWORD(units);
    return *baseX > 0 && *baseY > 0;
}

BOOL PlatformDialogCanShow(LPCSTR templateName, char* why, INT capacity) {
    if (why && capacity > 0) why[0] = 0;
    const DialogTemplate* t = PlatformFindDialog(templateName);
    if (!t) {
        if (why && capacity > 0) snprintf(why, (size_t)capacity, "no dialog template");
        return FALSE;
    }
    int owned = 0;
    HFONT font = TemplateFont(t, &owned);
    INT baseX = 0, baseY = 0;
    int measured = font && FontBaseUnits(font, &baseX, &baseY);
    if (font && owned) DeleteObject(font);
    if (measured) return TRUE;
    const char* face = t->faceName && t->faceName[0] && t->pointSize > 0 ? t->faceName : "System";
    if (why && capacity > 0) {
        if (!font)
            snprintf(why, (size_t)capacity,
                     "no usable font for \"%s\": fontconfig offers no face that FreeType can load", face);
        else
            snprintf(why, (size_t)capacity, "the font for \"%s\" has no letters to measure", face);
    }
    return FALSE;
}

// The size of a template's dialog window at the DPI now: its client area in
// its font's dialog units, with the frame and caption of its style (a
// dialog with an owner's, as DialogCreate gives it). 0 when its font cannot
// be made.
static int DialogWindowSize(const DialogTemplate* t, INT* width, INT* height) {
    int owned = 0;
    HFONT font = TemplateFont(t, &owned);
    INT baseX = 0, baseY = 0;
    int measured = font && FontBaseUnits(font, &baseX, &baseY);
    if (font && owned) DeleteObject(font);
    if (!measured) return 0;
    DWORD style = (t->style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    DWORD exStyle = (t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    INT border, caption;
    WindowFrame(style, exStyle, &border, &caption);
    *width = (INT)(MulDiv(t->cx, baseX, 4) + 2 * border);
    *height = (INT)(MulDiv(t->cy, baseY, 8) + 2 * border + caption);
    return 1;
}

INT PlatformFitDialogDpi(LPCSTR templateName) {
    const DialogTemplate* t = PlatformFindDialog(templateName);
    const Backend* backend = PlatformBackend();
    if (!t || !backend) return PlatformDpi();
    INT areaW = 0, areaH = 0;
    if (!backend->monitorSize || !backend->monitorSize(&areaW, &areaH) || areaW <= 0 || areaH <= 0) {
        RECT area;
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        areaW = (INT)(area.right - area.left);
        areaH = (INT)(area.bottom - area.top);
    }
    if (areaW <= 0 || areaH <= 0) return PlatformDpi();
    // The size grows about as the DPI does, but not exactly (whole pixels of
    // the font's cell and of the frame): each step takes the DPI at which
    // the size measured now would scale to fit, and measures again there.
    for (int step = 0; step < 16; step++) {
        INT width, height, dpi = PlatformDpi();
        if (!DialogWindowSize(t, &width, &height) || (width <= areaW && height <= areaH)) break;
        long byWidth = (long)dpi * areaW / width, byHeight = (long)dpi * areaH / height;
        long next = byWidth < byHeight ? byWidth : byHeight;
        if (next >= dpi) next = dpi - 1;
        if (next < 48) next = 48;
        if (next >= dpi) break; // at the lowest already
        PlatformLimitDpi((INT)next);
    }
    return PlatformDpi();
}

LONG GetDialogBaseUnits() {
    INT x = 0, y = 0;
    if (!FontBaseUnits((HFONT)GetStockObject(SYSTEM_FONT), &x, &y)) return 0;
    return MAKELONG(x, y);
}

void MapDialogRect(HWND dialog, RECT* rect) {
    if (!rect) return;
    DialogRecord* d = DialogGet(dialog);
    INT x, y;
    if (d) {
        x = d->baseX;
        y = d->baseY;
    } else {
        LONG units = GetDialogBaseUnits();
        x = (INT)LOWORD(units);
        y = (INT)HIWORD(units);
    }
    rect->left = MulDiv(rect->left, x, 4);
    rect->right = MulDiv(rect->right, x, 4);
    rect->top = MulDiv(rect->top, y, 8);
    rect->bottom = MulDiv(rect->bottom, y, 8);
}

// Set by DialogCreate for the dialog window's WM_NCCREATE, which takes it.
DialogRecord* g_dialogBeingMade = nullptr;

HWND DialogCreate(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param, INT filterCode) {
    if (!t) return 0;
    if (owner) owner = WindowTopLevel(owner); // a control's dialog owns what the control opens
    int ownsFont = 0;
    HFONT font = TemplateFont(t, &ownsFont);
    INT baseX = 0, baseY = 0;
    if (!font || !FontBaseUnits(font, &baseX, &baseY)) {
        if (font && ownsFont) DeleteObject(font);
        return 0;
    }
    // the window: the template's client area in dialog units, with the frame
    // and caption its style gives, placed relative to the owner's client area
    DWORD style = (t->style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    DWORD exStyle = (t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    if (!owner) exStyle |= WS_EX_TOPMOST; // no owner to stay above: above everything
    INT clientWidth = MulDiv(t->cx, baseX, 4), clientHeight = MulDiv(t->cy, baseY, 8);
    // The back end's window may be this dialog's desktop window (setup mode
    // on a desktop): then the frame and caption are the desktop's, and the
    // screen is the dialog's client area.
    int hosted = !owner && UserHostDialog(clientWidth, clientHeight, t->caption);
    if (hosted) {
        style &= ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
        exStyle = 0;
    }
    INT border, caption;
    WindowFrame(style, exStyle, &border, &caption);
    INT width = (INT)(clientWidth + 2 * border);
    INT height = (INT)(clientHeight + 2 * border + caption);
    POINT origin = {0, 0};
    if (owner) ClientToScreen(owner, &origin);
    INT x = (INT)(origin.x + MulDiv(t->x, baseX, 4)), y = (INT)(origin.y + MulDiv(t->y, baseY, 8));
    if (hosted) x = y = 0;
    // kept on the screen where it fits
    INT screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    if (x + width > screenW) x = (INT)(screenW - width);
    if (y + height > screenH) y = (INT)(screenH - height);
    if (x < 0) x = 0;
    if (y < 0) y = 0;

    DialogRecord* record = new DialogRecord();
    record->proc = proc;
    record->font = font;
    record->ownsFont = ownsFont;
    record->baseX = baseX;
    record->baseY = baseY;
    record->owner = owner;
    record->filterCode = filterCode;
    record->param = param;
    g_dialogBeingMade = record;
    HWND dialog = CreateWindowEx(exStyle, DialogClassName, t->caption ? t->caption : "", style, x, y, width, height,
                                 owner, 0, instance, 0);
    if (g_dialogBeingMade) {
        // the window never came to WM_NCCREATE
        g_dialogBeingMade = nullptr;
        if (ownsFont) DeleteObject(font);
        delete record;
        return 0;
    }
    if (!dialog) return 0; // its WM_NCDESTROY took the record and the font
    SendMessage(dialog, WM_SETFONT, font, 0);

    // the controls, in template order, which is also the z-order (the first on top)
    for (INT i = 0; i < t->itemCount; i++) {
        const DialogItemTemplate& item = t->items[i];
        HWND control = CreateWindowEx(0, item.className, item.text ? item.text : "",
                                      (item.style & ~WS_POPUP) | WS_CHILD | WS_VISIBLE, MulDiv(item.x, baseX, 4),
                                      MulDiv(item.y, baseY, 8), MulDiv(item.cx, baseX, 4), MulDiv(item.cy, baseY, 8),
                                      dialog, (HMENU)(WORD)item.id, instance, 0);
        if (!control) {
            DestroyWindow(dialog);
            return 0;
        }
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        SendMessage(control, WM_SETFONT, font, 0);
        if (!record->defId && lstrcmpi(item.className, "BUTTON") == 0 && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            record->defId = (WORD)item.id;
    }
    HWND first = GetNextDlgTabItem(dialog, 0, FALSE);
    if (SendMessage(dialog, WM_INITDIALOG, first, param) && IsWindow(dialog)) {
        HWND target = DialogTabTarget(dialog, GetNextDlgTabItem(dialog, 0, FALSE));
        if (target) DialogSetFocus(dialog, target);
    }
    return IsWindow(dialog) ? dialog : 0;
}

// ---- the modal loop -------------------------------------------------------------------

INT DialogRunModal(HWND dialog) {
    DialogRecord* d = DialogGet(dialog);
    if (!d) return -1;
    HWND owner = d->owner;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        d->ownerDisabled = 1;
    }
    if (!d->ended) ShowWindow(dialog, SW_SHOW);
    MSG msg;
    for (;;) {
        d = DialogGet(dialog);
        if (!d || d->ended) break;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // the program is to end: the loop gives way, and the quit goes on
            PostQuitMessage((INT)(int16_t)msg.wParam);
            break;
        }
        d = DialogGet(dialog);
        if (d && CallMsgFilter(&msg, d->filterCode)) continue;
        if (IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    d = DialogGet(dialog);
    INT result = d && d->ended ? d->result : 0;
    int enableOwner = d ? d->ownerDisabled : 0;
    // the owner comes back before the dialog goes, so that the activation
    // (and with it the focus) returns to it
    if (enableOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (owner && IsWindow(owner) && IsWindowVisible(owner) && IsWindowEnabled(owner) && GetActiveWindow() != owner)
        SetActiveWindow(owner);
    return result;
}

INT DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    const DialogTemplate* t = PlatformFindDialog(templateName);
    if (!t) return -1;
    if (owner && !IsWindow(owner)) return -1;
    HWND dialog = DialogCreate(instance, t, owner, proc, 0, MSGF_DIALOGBOX);
    if (!dialog) return -1;
    return DialogRunModal(dialog);
}

void EndDialog(HWND dialog, INT result) {
    DialogRecord* d = DialogGet(dialog);
    if (!d) return;
    d->ended = 1;
    d->result = result;
    // a modal loop waiting in GetMessage (EndDialog called from a timer of
    // another window, say) wakes and sees the end
    PostMessage(dialog, WM_NULL, 0, 0);
}
