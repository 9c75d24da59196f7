// The "BUTTON" class: push and default push buttons, check boxes and radio
// buttons (automatic or left to the dialog), and group boxes. Its state
// lives in its extra window bytes: the font at ButtonFontWord and the state
// bits at ButtonStateWord (the check, pressed, focus, held by the mouse or
// by the space bar).
#include "platform/dialogs/dialogs_internal.h"

enum : INT { ButtonFontWord = 0, ButtonStateWord = 2 };
enum : WORD {
    StateCheckMask = 0x0003, // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
    StatePushed = 0x0004,    // drawn pressed (BM_GETSTATE's highlight bit)
    StateFocus = 0x0008,     // has the focus
    StateMouse = 0x0010,     // the left button went down on it and is held (capture)
    StateSpace = 0x0020,     // the space bar went down on it and is held
};

static DWORD TypeOf(HWND window) { return (DWORD)GetWindowLong(window, GWL_STYLE) & BS_TYPEMASK; }
static WORD StateOf(HWND window) { return GetWindowWord(window, ButtonStateWord); }

// Change state bits; the button repaints itself when what it shows changed.
static void SetState(HWND window, WORD set, WORD clear) {
    WORD old = StateOf(window);
    WORD now = (WORD)((old & ~clear) | set);
    if (now == old) return;
    SetWindowWord(window, ButtonStateWord, now);
    if ((now ^ old) & (StateCheckMask | StatePushed | StateFocus)) InvalidateRect(window, nullptr, FALSE);
}

static int IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
static int IsCheck(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

static void SetCheck(HWND window, UINT check) {
    DWORD type = TypeOf(window);
    if (!IsCheck(type) && !IsRadio(type)) return;
    if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE))
        check = BST_CHECKED;
    SetState(window, (WORD)check, StateCheckMask);
}

// An automatic radio button that is clicked unchecks the automatic radio
// buttons of its group: the siblings from the last WS_GROUP control at or
// before it up to the next one after it, in template order.
static void UncheckGroup(HWND window) {
    HWND parent = GetParent(window);
    HWND start = window;
    while (!(GetWindowLong(start, GWL_STYLE) & WS_GROUP)) {
        HWND previous = GetWindow(start, GW_HWNDPREV);
        if (!previous) break;
        start = previous;
    }
    for (HWND h = start; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != start && (GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
        if (h == window || GetParent(h) != parent) continue;
        if ((DWORD)SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON && TypeOf(h) == BS_AUTORADIOBUTTON)
            SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The click: automatic buttons change their check first, then the dialog
// hears BN_CLICKED (after which the button may be gone).
void ButtonClick(HWND window) {
    DWORD type = TypeOf(window);
    UINT check = StateOf(window) & StateCheckMask;
    if (type == BS_AUTOCHECKBOX) SetCheck(window, check ? BST_UNCHECKED : BST_CHECKED);
    if (type == BS_AUTO3STATE) SetCheck(window, (check + 1) % 3);
    if (type == BS_AUTORADIOBUTTON) {
        SetCheck(window, BST_CHECKED);
        UncheckGroup(window);
    }
    ControlNotify(window, BN_CLICKED);
}

static int Inside(HWND window, LPARAM lParam) {
    RECT r;
    GetClientRect(window, &r);
    INT x = (INT)(int16_t)LOWORD(lParam), y = (INT)(int16_t)HIWORD(lParam);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// ---- painting ----------------------------------------------------------------------

static void TextOf(HWND window, char* text, INT capacity) { GetWindowText(window, text, capacity); }

// The rectangle the text takes when laid out in `in` by `format`.
static RECT TextExtent(HDC dc, HWND window, const char* text, const RECT* in, UINT format) {
    RECT extent = *in;
    LookText(dc, window, text, &extent, format | DT_CALCRECT, 1);
    INT w = (INT)(extent.right - extent.left), h = (INT)(extent.bottom - extent.top);
    RECT out = *in;
    if (format & DT_CENTER) out.left = (INT)(in->left + (in->right - in->left - w) / 2);
    if (format & DT_VCENTER) out.top = (INT)(in->top + (in->bottom - in->top - h) / 2);
    out.right = (INT)(out.left + w);
    out.bottom = (INT)(out.top + h);
    return out;
}

static void FocusAround(HDC dc, RECT text, const RECT* limit) {
    INT l = LookLine();
    RECT f = {(INT)(text.left - 2 * l), (INT)(text.top - l), (INT)(text.right + 2 * l), (INT)(text.bottom + l)};
    if (f.left < limit->left) f.left = limit->left;
    if (f.top < limit->top) f.top = limit->top;
    if (f.right > limit->right) f.right = limit->right;
    if (f.bottom > limit->bottom) f.bottom = limit->bottom;
    LookFocusRect(dc, &f);
}

static void PaintPush(HDC dc, HWND window, const RECT* r, WORD state, int enabled, int heavy) {
    INT l = LookLine();
    LookFill(dc, r, LookWhite); // the corners the outline leaves out
    int pressed = (state & StatePushed) != 0;
    LookButton(dc, r, pressed, heavy);
    char text[256];
    TextOf(window, text, sizeof text);
    RECT face = {(INT)(r->left + 2 * l), (INT)(r->top + 2 * l), (INT)(r->right - 3 * l), (INT)(r->bottom - 3 * l)};
    if (heavy) face = {(INT)(face.left + l), (INT)(face.top + l), (INT)(face.right - l), (INT)(face.bottom - l)};
    if (pressed) face = {(INT)(face.left + l), (INT)(face.top + l), (INT)(face.right + l), (INT)(face.bottom + l)};
    UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    RECT t = TextExtent(dc, window, text, &face, format);
    LookText(dc, window, text, &t, format & ~(UINT)(DT_CENTER | DT_VCENTER), enabled);
    if (state & StateFocus) FocusAround(dc, t, &face);
}

static void PaintMark(HDC dc, HWND window, const RECT* r, DWORD type, WORD state, int enabled) {
    LookFill(dc, r, LookWhite);
    HGDIOBJ oldFont = SelectObject(dc, LookFont(window)); // the mark's size follows the font
    int check = state & StateCheckMask;
    INT textLeft = IsRadio(type) ? LookRadioMark(dc, r, check, enabled) : LookCheckMark(dc, r, check, enabled);
    if (oldFont) SelectObject(dc, oldFont);
    char text[256];
    TextOf(window, text, sizeof text);
    RECT area = {textLeft, r->top, r->right, r->bottom};
    UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    RECT t = TextExtent(dc, window, text, &area, format);
    LookText(dc, window, text, &t, DT_LEFT | DT_SINGLELINE, enabled);
    if ((state & StateFocus) && text[0]) FocusAround(dc, t, r);
}

// A frame whose top line runs through the middle of the text's line, broken
// at its left by the text.
static void PaintGroup(HDC dc, HWND window, const RECT* r, int enabled) {
    char text[256];
    TextOf(window, text, sizeof text);
    RECT probe = *r;
    LookText(dc, window, text[0] ? text : "M", &probe, DT_SINGLELINE | DT_CALCRECT, 1);
    INT lineHeight = (INT)(probe.bottom - probe.top);
    RECT frame = {r->left, (INT)(r->top + lineHeight / 2), r->right, r->bottom};
    LookFrame(dc, &frame, LookBlack);
    if (!text[0]) return;
    INT l = LookLine();
    INT left = (INT)(r->left + lineHeight / 2 + l);
    RECT t = {left, r->top, (INT)(left + probe.right - probe.left), (INT)(r->top + lineHeight)};
    if (t.right > r->right - 2 * l) t.right = (INT)(r->right - 2 * l);
    RECT gap = {(INT)(t.left - l), t.top, (INT)(t.right + l), t.bottom};
    LookFill(dc, &gap, LookWhite);
    LookText(dc, window, text, &t, DT_LEFT | DT_SINGLELINE, enabled);
}

static void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(window, &r);
    DWORD type = TypeOf(window);
    WORD state = StateOf(window);
    int enabled = IsWindowEnabled(window);
    if (type == BS_GROUPBOX)
        PaintGroup(dc, window, &r, enabled);
    else if (IsCheck(type) || IsRadio(type))
        PaintMark(dc, window, &r, type, state, enabled);
    else
        PaintPush(dc, window, &r, state, enabled, type == BS_DEFPUSHBUTTON);
    EndPaint(window, &ps);
}

// ---- the procedure -------------------------------------------------------------------

static LRESULT DialogCode(HWND window) {
    DWORD type = TypeOf(window);
    if (type == BS_GROUPBOX) return DLGC_STATIC;
    if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    return DLGC_BUTTON;
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE: return DialogCode(window);
    case WM_NCHITTEST:
        // a group box lets clicks through to the controls it surrounds
        if (TypeOf(window) == BS_GROUPBOX) return HTTRANSPARENT;
        return HTCLIENT;
    case WM_SETFOCUS: SetState(window, StateFocus, 0); return 0;
    case WM_KILLFOCUS:
        // the focus leaving ends a press of the space bar or the mouse
        if (StateOf(window) & StateMouse) ReleaseCapture();
        SetState(window, 0, StateFocus | StatePushed | StateSpace | StateMouse);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (TypeOf(window) == BS_GROUPBOX) return 0;
        if (GetFocus() != window) SetFocus(window);
        if (!IsWindow(window)) return 0;
        SetCapture(window);
        SetState(window, StateMouse | StatePushed, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (StateOf(window) & StateMouse) {
            if (Inside(window, lParam))
                SetState(window, StatePushed, 0);
            else
                SetState(window, 0, StatePushed);
        }
        return 0;
    case WM_LBUTTONUP: {
        WORD state = StateOf(window);
        if (!(state & StateMouse)) return 0;
        ReleaseCapture();
        SetState(window, 0, StateMouse | StatePushed);
        // the click counts only when the button is let go over the control
        if (Inside(window, lParam)) ButtonClick(window);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !(lParam & (1L << 30)) && TypeOf(window) != BS_GROUPBOX)
            SetState(window, StateSpace | StatePushed, 0);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && (StateOf(window) & StateSpace)) {
            SetState(window, 0, StateSpace | StatePushed);
            ButtonClick(window);
        }
        return 0;
    case WM_CHAR: return 0; // the space's character is not passed on
    case BM_GETCHECK: return StateOf(window) & StateCheckMask;
    case BM_SETCHECK: SetCheck(window, wParam); return 0;
    case BM_GETSTATE: return StateOf(window) & (StateCheckMask | StatePushed | StateFocus);
    case BM_SETSTATE:
        if (wParam)
            SetState(window, StatePushed, 0);
        else
            SetState(window, 0, StatePushed);
        return 0;
    case BM_SETSTYLE: {
        DWORD style = (DWORD)GetWindowLong(window, GWL_STYLE);
        DWORD now = (style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK);
        if (now == style) return 0;
        SetWindowLong(window, GWL_STYLE, (LONG)now);
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_SETFONT:
        SetWindowWord(window, ButtonFontWord, wParam);
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return GetWindowWord(window, ButtonFontWord);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1; // painting covers the control (a group box only its frame)
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}
