// The non-client area of a window: its frame, its caption bar with the
// system-menu box, drawn with the look's static colours through a device
// context over the whole window.
#include "platform/dialogs/dialogs_internal.h"
#include "platform/user/user_internal.h"

// The caption bar and the system-menu box of a window with a caption, in
// window coordinates (the bar without the black line under it); 0 when it
// has no caption.
static int CaptionParts(const Window* w, RECT* bar, RECT* box) {
    INT border, caption;
    WindowFrame(w->style, w->exStyle, &border, &caption);
    if (!caption) return 0;
    INT width = (INT)(w->rect.right - w->rect.left), l = LookLine();
    *bar = {border, border, (INT)(width - border), (INT)(border + caption - l)};
    *box = {bar->left, bar->top, bar->left, bar->bottom};
    if (w->style & WS_SYSMENU) box->right = (INT)(bar->left + (bar->bottom - bar->top));
    return 1;
}

static void FillBand(HDC dc, const RECT* outer, INT width, COLORREF colour) {
    RECT top = {outer->left, outer->top, outer->right, (INT)(outer->top + width)};
    RECT bottom = {outer->left, (INT)(outer->bottom - width), outer->right, outer->bottom};
    RECT left = {outer->left, top.bottom, (INT)(outer->left + width), bottom.top};
    RECT right = {(INT)(outer->right - width), top.bottom, outer->right, bottom.top};
    LookFill(dc, &top, colour);
    LookFill(dc, &bottom, colour);
    LookFill(dc, &left, colour);
    LookFill(dc, &right, colour);
}

// The system-menu box: light grey, a white bar with a black outline and a
// grey shadow across its middle, a black line at its right.
static void PaintSystemBox(HDC dc, const RECT* box) {
    INT l = LookLine();
    LookFill(dc, box, LookFace);
    RECT edge = {box->right, box->top, (INT)(box->right + l), box->bottom};
    LookFill(dc, &edge, LookBlack);
    INT side = (INT)(box->right - box->left);
    INT barWidth = (INT)(side * 3 / 5), barHeight = (INT)(side / 6 > 3 * l ? side / 6 : 3 * l);
    INT x = (INT)(box->left + (side - barWidth) / 2), y = (INT)(box->top + (box->bottom - box->top - barHeight) / 2);
    RECT shadow = {(INT)(x + l), (INT)(y + l), (INT)(x + barWidth + l), (INT)(y + barHeight + l)};
    LookFill(dc, &shadow, LookShadow);
    RECT bar = {x, y, (INT)(x + barWidth), (INT)(y + barHeight)};
    LookFill(dc, &bar, LookWhite);
    LookFrame(dc, &bar, LookBlack);
}

void NonClientPaint(HWND window) {
    Window* w = WindowGet(window);
    if (!w || window == User().desktop || !WindowOnScreen(w)) return;
    INT border, caption;
    WindowFrame(w->style, w->exStyle, &border, &caption);
    if (!border && !caption) return;
    // A top-level window with nothing but a thin border (none of the
    // program's windows is one) keeps it unpainted, as the GDI's tests of
    // window device contexts expect.
    if (!caption && border <= LookLine() && !(w->style & WS_CHILD)) return;
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    INT l = LookLine();
    int active = w->captionActive;
    RECT whole = {0, 0, (INT)(w->rect.right - w->rect.left), (INT)(w->rect.bottom - w->rect.top)};
    if (border > 2 * l) {
        // a frame band between two black lines: a dialog's takes the
        // caption's colour, a sizing frame the button face's
        int sizing = (w->style & WS_THICKFRAME) != 0;
        COLORREF band = sizing ? LookFace : active ? LookHighlight : LookWhite;
        LookFrame(dc, &whole, LookBlack);
        RECT inner = {l, l, (INT)(whole.right - l), (INT)(whole.bottom - l)};
        FillBand(dc, &inner, (INT)(border - 2 * l), band);
        RECT innermost = {(INT)(border - l), (INT)(border - l), (INT)(whole.right - border + l),
                          (INT)(whole.bottom - border + l)};
        LookFrame(dc, &innermost, LookBlack);
    } else if (border) {
        FillBand(dc, &whole, border, LookBlack);
    }
    RECT bar, box;
    if (CaptionParts(w, &bar, &box)) {
        RECT under = {bar.left, bar.bottom, bar.right, (INT)(bar.bottom + l)};
        LookFill(dc, &under, LookBlack);
        LookFill(dc, &bar, active ? LookHighlight : LookWhite);
        RECT text = bar;
        if (box.right > box.left) {
            PaintSystemBox(dc, &box);
            text.left = (INT)(box.right + l);
        }
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        INT oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = SetTextColor(dc, active ? LookWhite : LookBlack);
        DrawText(dc, w->text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(dc, oldColour);
        if (oldMode) SetBkMode(dc, oldMode);
        if (oldFont) SelectObject(dc, oldFont);
    }
    ReleaseDC(window, dc);
}

int NonClientSystemBox(HWND window, RECT* box) {
    Window* w = WindowGet(window);
    RECT bar, part;
    if (!w || !box || !CaptionParts(w, &bar, &part) || part.right <= part.left) return 0;
    RECT r;
    GetWindowRect(window, &r);
    *box = {(INT)(r.left + part.left), (INT)(r.top + part.top), (INT)(r.left + part.right), (INT)(r.top + part.bottom)};
    return 1;
}

LRESULT NonClientHitTest(HWND window, INT x, INT y) {
    Window* w = WindowGet(window);
    if (!w) return HTNOWHERE;
    RECT r;
    GetWindowRect(window, &r);
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return HTNOWHERE;
    POINT origin = WindowClientOrigin(w);
    RECT client;
    GetClientRect(window, &client);
    if (x >= origin.x && x < origin.x + client.right && y >= origin.y && y < origin.y + client.bottom) return HTCLIENT;
    RECT bar, box;
    if (!CaptionParts(w, &bar, &box)) return HTNOWHERE;
    INT wx = (INT)(x - r.left), wy = (INT)(y - r.top);
    if (wy < bar.top || wy >= bar.bottom || wx < bar.left || wx >= bar.right) return HTNOWHERE;
    return wx < box.right ? HTSYSMENU : HTCAPTION;
}
