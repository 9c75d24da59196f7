// The look of the dialogs and their controls: fills, frames, the button
// bevel, the focus rectangle, the check and radio marks, arrows, and text in
// a control's font. Everything is drawn with the static colours (their RGB
// values resolve to static entries in every display mode) through plain
// rectangle fills, one-pixel lines widened by LookLine() at higher DPI.
#include <cmath>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/platform.h"

INT LookLine() {
    INT line = MulDiv(1, PlatformDpi(), 96);
    return line > 0 ? line : 1;
}

static void Fill(HDC dc, INT left, INT top, INT right, INT bottom, COLORREF colour) {
    if (left >= right || top >= bottom) return;
    RECT r = {left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return;
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void LookFill(HDC dc, const RECT* r, COLORREF colour) {
    if (r) Fill(dc, r->left, r->top, r->right, r->bottom, colour);
}

void LookFrame(HDC dc, const RECT* r, COLORREF colour) {
    if (!r) return;
    INT l = LookLine();
    Fill(dc, r->left, r->top, r->right, (INT)(r->top + l), colour);
    Fill(dc, r->left, (INT)(r->bottom - l), r->right, r->bottom, colour);
    Fill(dc, r->left, (INT)(r->top + l), (INT)(r->left + l), (INT)(r->bottom - l), colour);
    Fill(dc, (INT)(r->right - l), (INT)(r->top + l), r->right, (INT)(r->bottom - l), colour);
}

void LookButton(HDC dc, const RECT* r, int pressed, int heavy) {
    if (!r) return;
    INT l = LookLine();
    // the outline, its corners left to the background
    Fill(dc, (INT)(r->left + l), r->top, (INT)(r->right - l), (INT)(r->top + l), LookBlack);
    Fill(dc, (INT)(r->left + l), (INT)(r->bottom - l), (INT)(r->right - l), r->bottom, LookBlack);
    Fill(dc, r->left, (INT)(r->top + l), (INT)(r->left + l), (INT)(r->bottom - l), LookBlack);
    Fill(dc, (INT)(r->right - l), (INT)(r->top + l), r->right, (INT)(r->bottom - l), LookBlack);
    RECT in = {(INT)(r->left + l), (INT)(r->top + l), (INT)(r->right - l), (INT)(r->bottom - l)};
    if (heavy) {
        LookFrame(dc, &in, LookBlack);
        in = {(INT)(in.left + l), (INT)(in.top + l), (INT)(in.right - l), (INT)(in.bottom - l)};
    }
    LookFill(dc, &in, LookFace);
    if (pressed) {
        // sunken: a shadow along the top and the left, no highlight
        Fill(dc, in.left, in.top, in.right, (INT)(in.top + l), LookShadow);
        Fill(dc, in.left, in.top, (INT)(in.left + l), in.bottom, LookShadow);
        return;
    }
    // raised: the highlight one line wide, the shadow two, stepped at the corners
    Fill(dc, in.left, in.top, (INT)(in.right - l), (INT)(in.top + l), LookWhite);
    Fill(dc, in.left, in.top, (INT)(in.left + l), (INT)(in.bottom - l), LookWhite);
    Fill(dc, in.left, (INT)(in.bottom - l), in.right, in.bottom, LookShadow);
    Fill(dc, (INT)(in.left + l), (INT)(in.bottom - 2 * l), in.right, (INT)(in.bottom - l), LookShadow);
    Fill(dc, (INT)(in.right - l), in.top, in.right, in.bottom, LookShadow);
    Fill(dc, (INT)(in.right - 2 * l), (INT)(in.top + l), (INT)(in.right - l), in.bottom, LookShadow);
}

void LookFocusRect(HDC dc, const RECT* r) {
    if (!r || r->right <= r->left || r->bottom <= r->top) return;
    INT l = LookLine();
    // one dot of line width, then one gap, along each edge
    for (INT x = r->left; x < r->right; x = (INT)(x + 2 * l)) {
        INT right = x + l < r->right ? (INT)(x + l) : r->right;
        Fill(dc, x, r->top, right, (INT)(r->top + l), LookBlack);
        Fill(dc, x, (INT)(r->bottom - l), right, r->bottom, LookBlack);
    }
    for (INT y = (INT)(r->top + 2 * l); y < r->bottom - l; y = (INT)(y + 2 * l)) {
        INT bottom = y + l < r->bottom - l ? (INT)(y + l) : (INT)(r->bottom - l);
        Fill(dc, r->left, y, (INT)(r->left + l), bottom, LookBlack);
        Fill(dc, (INT)(r->right - l), y, r->right, bottom, LookBlack);
    }
}

// The side of a check box or radio button: a little less than a line of
// the dc's font (12 pixels for an 8-point face at 96 DPI).
static INT MarkSize(HDC dc) {
    TEXTMETRIC tm;
    if (GetTextMetrics(dc, &tm) && tm.tmHeight > 0) {
        INT s = (INT)((tm.tmHeight * 12 + 6) / 13);
        return s >= 8 ? s : 8;
    }
    return MulDiv(12, PlatformDpi(), 96);
}

static INT MarkGap() { return MulDiv(4, PlatformDpi(), 96); }

INT LookCheckMark(HDC dc, const RECT* r, int checked, int enabled) {
    if (!r) return 0;
    INT s = MarkSize(dc), l = LookLine();
    INT x = r->left, y = (INT)(r->top + (r->bottom - r->top - s) / 2);
    COLORREF ink = enabled ? LookBlack : LookShadow;
    RECT box = {x, y, (INT)(x + s), (INT)(y + s)};
    LookFill(dc, &box, LookWhite);
    LookFrame(dc, &box, ink);
    if (checked) {
        // an X from corner to corner of the inside, one line wide
        INT inX = (INT)(x + l), inY = (INT)(y + l), n = (INT)(s - 2 * l);
        for (INT k = 0; k + l <= n; k++) {
            Fill(dc, (INT)(inX + k), (INT)(inY + k), (INT)(inX + k + l), (INT)(inY + k + l), ink);
            Fill(dc, (INT)(inX + n - l - k), (INT)(inY + k), (INT)(inX + n - k), (INT)(inY + k + l), ink);
        }
    }
    return (INT)(x + s + MarkGap());
}

// The span of row `row` (0 at the top) of a disc of diameter d, given as
// offsets from the disc's left edge; 0 when the row misses it.
static int DiscSpan(double d, double inset, INT row, INT* from, INT* to) {
    double radius = d / 2 - inset;
    double dy = row + 0.5 - d / 2;
    if (radius <= 0 || std::fabs(dy) >= radius) return 0;
    double half = std::sqrt(radius * radius - dy * dy);
    *from = (INT)std::lround(d / 2 - half);
    *to = (INT)std::lround(d / 2 + half);
    return *to > *from;
}

INT LookRadioMark(HDC dc, const RECT* r, int checked, int enabled) {
    if (!r) return 0;
    INT s = MarkSize(dc), l = LookLine();
    INT x = r->left, y = (INT)(r->top + (r->bottom - r->top - s) / 2);
    COLORREF ink = enabled ? LookBlack : LookShadow;
    double dotInset = s * 0.27;
    for (INT row = 0; row < s; row++) {
        INT a, b;
        if (!DiscSpan(s, 0, row, &a, &b)) continue;
        Fill(dc, (INT)(x + a), (INT)(y + row), (INT)(x + b), (INT)(y + row + 1), ink);
        if (DiscSpan(s, l, row, &a, &b))
            Fill(dc, (INT)(x + a), (INT)(y + row), (INT)(x + b), (INT)(y + row + 1), LookWhite);
        if (checked && DiscSpan(s, dotInset, row, &a, &b))
            Fill(dc, (INT)(x + a), (INT)(y + row), (INT)(x + b), (INT)(y + row + 1), ink);
    }
    return (INT)(x + s + MarkGap());
}

void LookArrow(HDC dc, const RECT* r, int direction, int enabled) {
    if (!r) return;
    INT w = (INT)(r->right - r->left), h = (INT)(r->bottom - r->top);
    INT side = w < h ? w : h;
    // the base runs across the arrow's direction, an odd number of pixels
    INT base = (INT)(side / 2) | 1;
    INT depth = (INT)((base + 1) / 2);
    COLORREF ink = enabled ? LookBlack : LookShadow;
    INT cx = (INT)(r->left + w / 2), cy = (INT)(r->top + h / 2);
    // step k from the tip is 2k + 1 pixels wide
    for (INT k = 0; k < depth; k++) {
        if (direction == 0 || direction == 1) {
            INT top = (INT)(cy - depth / 2);
            INT row = direction == 1 ? (INT)(top + depth - 1 - k) : (INT)(top + k);
            Fill(dc, (INT)(cx - k), row, (INT)(cx + k + 1), (INT)(row + 1), ink);
        } else {
            INT left = (INT)(cx - depth / 2);
            INT col = direction == 3 ? (INT)(left + depth - 1 - k) : (INT)(left + k);
            Fill(dc, col, (INT)(cy - k), (INT)(col + 1), (INT)(cy + k + 1), ink);
        }
    }
}

HFONT LookFont(HWND control) {
    HFONT font = (HFONT)SendMessage(control, WM_GETFONT, 0, 0);
    if (!font) {
        HWND parent = GetParent(control);
        if (parent) font = (HFONT)SendMessage(parent, WM_GETFONT, 0, 0);
    }
    return font ? font : (HFONT)GetStockObject(SYSTEM_FONT);
}

void LookText(HDC dc, HWND control, LPCSTR text, RECT* r, UINT format, int enabled) {
    if (!r || !text) return;
    HGDIOBJ oldFont = SelectObject(dc, LookFont(control));
    INT oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, enabled ? LookBlack : LookShadow);
    DrawText(dc, text, -1, r, format);
    SetTextColor(dc, oldColour);
    if (oldMode) SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
}

char LookMnemonic(LPCSTR text) {
    if (!text) return 0;
    for (const char* p = text; *p; p++) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            p++; // "&&" is a literal "&"
            continue;
        }
        if (!p[1]) return 0;
        char c = p[1];
        return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
    }
    return 0;
}
