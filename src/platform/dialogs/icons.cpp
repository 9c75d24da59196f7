// The system's icons (LoadIcon with instance 0) and DrawIcon. There are no
// icon resources: each icon is a shape worked out pixel by pixel at the
// display's DPI (32 pixels square at 96) and drawn in runs of the static
// colours, so palette animation never recolours one.
#include <cmath>

#include "platform/dialogs/dialogs_internal.h"

// An icon's handle is the number of the system icon it is.
enum : HICON { IconHand = 32513, IconQuestion = 32514, IconExclamation = 32515, IconAsterisk = 32516 };

INT IconSize() { return GetSystemMetrics(SM_CXICON); }

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    // the program has no icons of its own; only the system's are there
    if (instance != 0 || !IS_INTRESOURCE(name)) return 0;
    WORD id = (WORD)(uintptr_t)name;
    return id >= IconHand && id <= IconAsterisk ? (HICON)id : 0;
}

enum Ink { InkNone, InkBlack, InkWhite, InkRed, InkYellow, InkNavy, InkCount };
static const COLORREF InkColours[InkCount] = {0, LookBlack, LookWhite, RGB(255, 0, 0), RGB(255, 255, 0), LookHighlight};

// The ink of pixel (x, y) of an icon of side s; k is s / 32, the scale of
// the 32-pixel design, and line the width of its outlines.
static int HandPixel(double x, double y, double s, double k, double line) {
    double c = s / 2, dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
    double radius = s / 2 - 0.5 * k;
    if (d > radius) return InkNone;
    if (d > radius - line) return InkBlack;
    // a white X across the red disc
    double arm = 7.5 * k, half = 2.3 * k;
    if (std::fabs(dx) < arm && std::fabs(dy) < arm &&
        (std::fabs(dx - dy) / std::sqrt(2.0) < half || std::fabs(dx + dy) / std::sqrt(2.0) < half))
        return InkWhite;
    return InkRed;
}

static int ExclamationPixel(double x, double y, double s, double k, double line) {
    // a triangle standing on its base, its apex at the top centre
    double c = s / 2, apex = 1.5 * k, base = s - 2.5 * k, slope = (c - 0.5 * k) / (base - apex);
    double dx = std::fabs(x - c), reach = (y - apex) * slope;
    if (y < apex || y > base || dx > reach) return InkNone;
    double inset = line * std::sqrt(1 + slope * slope);
    if (y > base - line || dx > reach - inset || y < apex + inset / slope) return InkBlack;
    // the "!": a bar and a dot
    double bar = 1.8 * k;
    if (dx < bar && ((y > 10 * k && y < 21 * k) || (y > 23.5 * k && y < 26.5 * k))) return InkBlack;
    return InkYellow;
}

// The asterisk and question icons: a white disc with a black ring; the
// asterisk carries a navy "i" (the question's "?" is drawn as text).
static int DiscPixel(double x, double y, double s, double k, double line, int letterI) {
    double c = s / 2, dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
    double radius = s / 2 - 0.5 * k;
    if (d > radius) return InkNone;
    if (d > radius - line) return InkBlack;
    if (letterI) {
        double ddy = y - 9 * k, dot = std::sqrt(dx * dx + ddy * ddy);
        if (dot < 2.3 * k) return InkNavy;
        if (std::fabs(dx) < 2 * k && y > 13 * k && y < 24 * k) return InkNavy;
        if (std::fabs(dx) < 4.5 * k && y > 22 * k && y < 24 * k) return InkNavy;
    }
    return InkWhite;
}

static int IconPixel(HICON icon, double x, double y, double s, double line) {
    double k = s / 32;
    switch (icon) {
    case IconHand: return HandPixel(x, y, s, k, line);
    case IconExclamation: return ExclamationPixel(x, y, s, k, line);
    case IconAsterisk: return DiscPixel(x, y, s, k, line, 1);
    case IconQuestion: return DiscPixel(x, y, s, k, line, 0);
    default: return InkNone;
    }
}

BOOL DrawIcon(HDC dc, INT x, INT y, HICON icon) {
    if (icon < IconHand || icon > IconAsterisk) return FALSE;
    INT s = IconSize();
    double line = LookLine();
    HBRUSH brushes[InkCount] = {};
    for (int i = 1; i < InkCount; i++) brushes[i] = CreateSolidBrush(InkColours[i]);
    // one fill per run of a row's pixels of one ink, sampled at pixel centres
    for (INT row = 0; row < s; row++) {
        INT runStart = 0;
        int runInk = IconPixel(icon, 0.5, row + 0.5, s, line);
        for (INT col = 1; col <= s; col++) {
            int ink = col < s ? IconPixel(icon, col + 0.5, row + 0.5, s, line) : -1;
            if (ink == runInk) continue;
            if (runInk != InkNone && brushes[runInk]) {
                RECT r = {(INT)(x + runStart), (INT)(y + row), (INT)(x + col), (INT)(y + row + 1)};
                FillRect(dc, &r, brushes[runInk]);
            }
            runStart = col;
            runInk = ink;
        }
    }
    for (int i = 1; i < InkCount; i++)
        if (brushes[i]) DeleteObject(brushes[i]);
    if (icon == IconQuestion) {
        // a bold navy "?" in the middle of the disc
        HFONT font = CreateFont((INT) - (s * 5 / 8), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        if (font) {
            HGDIOBJ old = SelectObject(dc, font);
            INT mode = SetBkMode(dc, TRANSPARENT);
            COLORREF colour = SetTextColor(dc, LookHighlight);
            RECT r = {x, y, (INT)(x + s), (INT)(y + s)};
            DrawText(dc, "?", 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SetTextColor(dc, colour);
            if (mode) SetBkMode(dc, mode);
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
    return TRUE;
}
