// The "STATIC" class: text (left, centred or right, wrapped at blanks, "&"
// underlining its mnemonic, grey when disabled) on the dialog's white, or
// an icon (SS_ICON). Its state lives in its extra window bytes: the font at
// StaticFontWord, the icon at StaticIconWord.
#include "platform/dialogs/dialogs_internal.h"

enum : INT { StaticFontWord = 0, StaticIconWord = 2 };

static DWORD StyleOf(HWND window) { return (DWORD)GetWindowLong(window, GWL_STYLE); }

// An icon static takes the size of its icon.
static void SetIcon(HWND window, HICON icon) {
    SetWindowWord(window, StaticIconWord, icon);
    if (icon) {
        INT side = IconSize();
        SetWindowPos(window, 0, 0, 0, side, side, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window, nullptr, TRUE);
}

static void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(window, &r);
    LookFill(dc, &r, LookWhite);
    DWORD style = StyleOf(window);
    if ((style & SS_TYPEMASK) == SS_ICON) {
        HICON icon = GetWindowWord(window, StaticIconWord);
        if (icon) DrawIcon(dc, 0, 0, icon);
    } else {
        char text[512];
        GetWindowText(window, text, sizeof text);
        UINT format = DT_WORDBREAK;
        if ((style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
        if ((style & SS_TYPEMASK) == SS_RIGHT) format |= DT_RIGHT;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        LookText(dc, window, text, &r, format, IsWindowEnabled(window));
    }
    EndPaint(window, &ps);
}

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        // an icon static's text names its icon
        CREATESTRUCT* cs = (CREATESTRUCT*)FarPointerGet(lParam);
        if (cs && ((DWORD)cs->style & SS_TYPEMASK) == SS_ICON && cs->lpszName &&
            (IS_INTRESOURCE(cs->lpszName) || cs->lpszName[0])) {
            HICON icon = LoadIcon(cs->hInstance, cs->lpszName);
            if (!icon) icon = LoadIcon(0, cs->lpszName);
            if (icon) SetIcon(window, icon);
        }
        return 0;
    }
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        SetWindowWord(window, StaticFontWord, wParam);
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return GetWindowWord(window, StaticFontWord);
    case STM_SETICON: {
        HICON old = GetWindowWord(window, StaticIconWord);
        SetIcon(window, (HICON)wParam);
        return old;
    }
    case STM_GETICON: return GetWindowWord(window, StaticIconWord);
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1; // painting fills the whole control
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}
