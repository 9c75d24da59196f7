// The "LISTBOX" class: a white box of lines in the dialog font, one of them
// selected (navy with white text), kept in the order given or, with
// LBS_SORT, in the platform's order of lstrcmpi. A list longer than the box
// scrolls: with WS_VSCROLL a "SCROLLBAR" child (SBS_VERT) stands at the
// right while there are more lines than fit, and tells the list
// (WM_VSCROLL) which way to move.
//
// A list of its own takes the focus, the arrow keys and the mouse, and with
// LBS_NOTIFY tells its parent LBN_SELCHANGE and LBN_DBLCLK. A combo box's
// dropped list (ListBoxDropFor) is a popup that never has the focus: the
// pointer over it highlights the line under it, and what the left button
// does is told to the combo box (ComboListEvent).
//
// As on the classic desktop a list's lines share one 64 KB heap: the texts
// with their terminating zeros fit in ListHeapBytes, and a line that would
// not fit is refused with LB_ERRSPACE. Each list's state is a record of
// this file, made at WM_NCCREATE, found from the window handle and freed at
// WM_NCDESTROY.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/platform.h"

// Indices are 16-bit: a list holds at most ListMostLines lines, whose texts
// with their zeros take at most ListHeapBytes.
enum : INT { ListMostLines = 0x7FFF };
enum : long { ListHeapBytes = 0xFFFF };
enum : WORD { ListBarId = 1 };

struct ListBoxRecord {
    HWND window;
    std::vector<std::string> lines;
    long bytes;   // the lines' texts with their zeros
    INT selected; // -1: none
    INT top;      // the line at the top of the box
    HFONT font;   // WM_SETFONT; 0: the dialog's
    HWND combo;   // the combo box this list drops down for; 0 for a list of its own
    HWND bar;     // the scroll bar child (WS_VSCROLL); 0 without
    int framed;   // draws its own black border (WS_BORDER, or a dropped list)
    int focused;
    int held; // a list of its own: the left button went down on its lines and is held
};

static WindowRecords<ListBoxRecord> g_lists;

static ListBoxRecord* Find(HWND window) { return g_lists.Find(window); }

// Made at WM_NCCREATE.
static ListBoxRecord* Make(HWND window) {
    ListBoxRecord* r = g_lists.Make(window);
    r->window = window;
    r->selected = -1;
    return r;
}

static void Free(HWND window) { g_lists.Free(window); }

static DWORD StyleOf(HWND window) { return (DWORD)GetWindowLong(window, GWL_STYLE); }
static INT Count(const ListBoxRecord* r) { return (INT)r->lines.size(); }

static const char* TextOf(const ListBoxRecord* r, INT index) { return r->lines[(size_t)index].c_str(); }

// text begins with prefix, case ignored as lstrcmpi ignores it.
static int BeginsWith(const char* text, const char* prefix) {
    size_t n = strlen(prefix);
    if (strlen(text) < n) return 0;
    std::string head(text, n);
    return lstrcmpi(head.c_str(), prefix) == 0;
}

// ---- geometry ------------------------------------------------------------------------

INT ListBoxBarWidth() { return MulDiv(17, PlatformDpi(), 96); }

// One line's height: a line of the list's font.
static INT LineHeight(HWND window) {
    INT h = 0;
    HDC dc = GetDC(window);
    if (dc) {
        HGDIOBJ old = SelectObject(dc, LookFont(window));
        TEXTMETRIC tm;
        if (GetTextMetrics(dc, &tm)) h = tm.tmHeight;
        if (old) SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    return h > 0 ? h : MulDiv(13, PlatformDpi(), 96);
}

struct ListLayout {
    INT lineHeight;
    INT frame;   // the border's width (0 without one)
    RECT lines;  // where lines are drawn: inside the border, left of a shown bar
    INT visible; // whole lines that fit (at least one)
    int barShown;
    INT maxTop;
};

static ListLayout Layout(const ListBoxRecord* r) {
    ListLayout l = {};
    RECT c;
    GetClientRect(r->window, &c);
    l.lineHeight = LineHeight(r->window);
    l.frame = r->framed ? LookLine() : (INT)0;
    l.lines = {l.frame, l.frame, (INT)(c.right - l.frame), (INT)(c.bottom - l.frame)};
    INT room = (INT)(l.lines.bottom - l.lines.top);
    l.visible = room >= l.lineHeight ? (INT)(room / l.lineHeight) : (INT)1;
    l.barShown = r->bar && Count(r) > l.visible;
    // the bar's own outline takes the place of the border at its side
    if (l.barShown) l.lines.right = (INT)(c.right - ListBoxBarWidth());
    l.maxTop = Count(r) > l.visible ? (INT)(Count(r) - l.visible) : (INT)0;
    return l;
}

INT ListBoxFitHeight(HWND list, INT most) {
    ListBoxRecord* r = Find(list);
    if (!r) return most;
    INT h = LineHeight(list), frame = (INT)(2 * LookLine());
    INT lines = Count(r) > 0 ? Count(r) : (INT)1;
    if (lines * h + frame > most) lines = most - frame >= h ? (INT)((most - frame) / h) : (INT)1;
    return (INT)(lines * h + frame);
}

// The line under a client point, -1 for none; *onLines tells whether the
// point is on the lines' area at all.
static INT LineAt(const ListBoxRecord* r, const ListLayout& l, INT x, INT y, int* onLines) {
    int on = x >= l.lines.left && x < l.lines.right && y >= l.lines.top && y < l.lines.bottom;
    if (onLines) *onLines = on;
    if (!on) return -1;
    INT index = (INT)(r->top + (y - l.lines.top) / l.lineHeight);
    return index < Count(r) ? index : (INT)-1;
}

// ---- redrawing -------------------------------------------------------------------------

static void InvalidateLine(const ListBoxRecord* r, INT index) {
    if (index < r->top) return;
    ListLayout l = Layout(r);
    INT y = (INT)(l.lines.top + (index - r->top) * l.lineHeight);
    if (y >= l.lines.bottom) return;
    RECT row = {l.lines.left, y, l.lines.right, (INT)(y + l.lineHeight)};
    InvalidateRect(r->window, &row, FALSE);
}

// The scroll bar follows the lines: shown while they do not all fit, its
// range the tops there can be, its position the top.
static void UpdateBar(ListBoxRecord* r) {
    ListLayout l = Layout(r);
    if (r->top > l.maxTop) r->top = l.maxTop;
    if (r->top < 0) r->top = 0;
    if (!r->bar) return;
    HWND bar = r->bar;
    if (l.barShown) {
        SetScrollRange(bar, SB_CTL, 0, l.maxTop, FALSE);
        SetScrollPos(bar, SB_CTL, r->top, FALSE);
        InvalidateRect(bar, nullptr, FALSE);
    }
    int shown = (GetWindowLong(bar, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != l.barShown) {
        ShowWindow(bar, l.barShown ? SW_SHOWNOACTIVATE : SW_HIDE);
        InvalidateRect(r->window, nullptr, FALSE);
    }
}

static void PlaceBar(ListBoxRecord* r) {
    if (!r->bar) return;
    RECT c;
    GetClientRect(r->window, &c);
    INT w = ListBoxBarWidth();
    MoveWindow(r->bar, (INT)(c.right - w), 0, w, c.bottom, TRUE);
}

// A new top line (clamped): the lines and the bar move.
static void SetTop(ListBoxRecord* r, INT top) {
    ListLayout l = Layout(r);
    if (top > l.maxTop) top = l.maxTop;
    if (top < 0) top = 0;
    if (top == r->top) return;
    r->top = top;
    InvalidateRect(r->window, &l.lines, FALSE);
    if (r->bar && l.barShown) SetScrollPos(r->bar, SB_CTL, top, TRUE);
}

static void ShowLine(ListBoxRecord* r, INT index) {
    if (index < 0) return;
    ListLayout l = Layout(r);
    if (index < r->top)
        SetTop(r, index);
    else if (index >= r->top + l.visible)
        SetTop(r, (INT)(index - l.visible + 1));
}

// The selection moves to index (-1: none), which is scrolled into view.
static void Select(ListBoxRecord* r, INT index) {
    if (index == r->selected) {
        ShowLine(r, index);
        return;
    }
    InvalidateLine(r, r->selected);
    r->selected = index;
    InvalidateLine(r, index);
    ShowLine(r, index);
}

// The user moved the selection of a list of its own: its parent hears of it
// (LBS_NOTIFY). A dropped list tells nobody.
static void SelectByUser(ListBoxRecord* r, INT index) {
    if (index == r->selected || index < 0 || index >= Count(r)) return;
    Select(r, index);
    if (!r->combo && (StyleOf(r->window) & LBS_NOTIFY)) ControlNotify(r->window, LBN_SELCHANGE);
}

// After lines came or went: the bar and the whole box.
static void ContentChanged(ListBoxRecord* r) {
    UpdateBar(r);
    InvalidateRect(r->window, nullptr, FALSE);
}

// ---- painting ---------------------------------------------------------------------------

static int Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

static void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    ListBoxRecord* r = Find(window);
    if (r) {
        ListLayout l = Layout(r);
        RECT c;
        GetClientRect(window, &c);
        if (l.frame) LookFrame(dc, &c, LookBlack);
        int enabled = IsWindowEnabled(window);
        INT pad = (INT)(2 * LookLine());
        HGDIOBJ oldFont = SelectObject(dc, LookFont(window));
        INT oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = GetTextColor(dc);
        for (INT y = l.lines.top, index = r->top; y < l.lines.bottom; y = (INT)(y + l.lineHeight), index++) {
            RECT row = {l.lines.left, y, l.lines.right, (INT)(y + l.lineHeight)};
            if (row.bottom > l.lines.bottom) row.bottom = l.lines.bottom;
            if (!Meets(row, ps.rcPaint)) continue;
            int selected = index == r->selected;
            LookFill(dc, &row, selected ? LookHighlight : LookWhite);
            if (index >= Count(r)) continue;
            RECT text = {(INT)(row.left + pad), row.top, (INT)(row.right - pad / 2), row.bottom};
            SetTextColor(dc, selected ? LookWhite : enabled ? LookBlack : LookShadow);
            DrawText(dc, TextOf(r, index), -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
            INT caret = r->selected >= 0 ? r->selected : r->top;
            if (r->focused && !r->combo && index == caret) LookFocusRect(dc, &row);
        }
        SetTextColor(dc, oldColour);
        if (oldMode) SetBkMode(dc, oldMode);
        if (oldFont) SelectObject(dc, oldFont);
    }
    EndPaint(window, &ps);
}

// ---- the lines' messages ---------------------------------------------------------------------

static const char* TextParam(LPARAM lParam) {
    const char* text = (const char*)FarPointerGet(lParam);
    return text ? text : "";
}

// Put a new line at index; the selection keeps its line. The index, or
// LB_ERRSPACE when the list or the heap is full.
static LRESULT InsertAt(ListBoxRecord* r, INT index, const char* text) {
    long bytes = (long)strlen(text) + 1;
    if (Count(r) >= ListMostLines || r->bytes + bytes > ListHeapBytes) return LB_ERRSPACE;
    r->lines.insert(r->lines.begin() + index, std::string(text));
    r->bytes += bytes;
    if (r->selected >= index) r->selected++;
    ContentChanged(r);
    return index;
}

// LB_ADDSTRING: sorted, after the lines equal to it; else at the end.
static LRESULT Add(ListBoxRecord* r, const char* text) {
    INT index = Count(r);
    if (StyleOf(r->window) & LBS_SORT) {
        index = 0;
        while (index < Count(r) && lstrcmpi(TextOf(r, index), text) <= 0) index++;
    }
    return InsertAt(r, index, text);
}

// LB_DELETESTRING: the lines that remain, LB_ERR for no such line.
static LRESULT Delete(ListBoxRecord* r, INT index) {
    if (index < 0 || index >= Count(r)) return LB_ERR;
    r->bytes -= (long)r->lines[(size_t)index].size() + 1;
    r->lines.erase(r->lines.begin() + index);
    if (r->selected == index)
        r->selected = -1;
    else if (r->selected > index)
        r->selected--;
    ContentChanged(r);
    return Count(r);
}

static void Reset(ListBoxRecord* r) {
    r->lines.clear();
    r->bytes = 0;
    r->selected = -1;
    r->top = 0;
    ContentChanged(r);
}

// LB_FINDSTRING: the first line after `after` (-1 or out of range: from
// the first), going round, that begins with prefix; LB_ERR for none.
static LRESULT FindPrefix(const ListBoxRecord* r, INT after, const char* prefix) {
    INT n = Count(r);
    if (n == 0) return LB_ERR;
    INT start = after < 0 || after >= n ? (INT)0 : (INT)(after + 1);
    for (INT k = 0; k < n; k++) {
        INT index = (INT)((start + k) % n);
        if (BeginsWith(TextOf(r, index), prefix)) return index;
    }
    return LB_ERR;
}

// ---- the keyboard and the mouse ---------------------------------------------------------------

// A list of its own: the arrows, the page keys, Home and End move the selection.
static void Key(ListBoxRecord* r, WPARAM vk) {
    INT n = Count(r);
    if (n == 0) return;
    ListLayout l = Layout(r);
    INT cur = r->selected, target;
    switch (vk) {
    case VK_UP: target = cur < 0 ? 0 : (INT)(cur - 1); break;
    case VK_DOWN: target = cur < 0 ? 0 : (INT)(cur + 1); break;
    case VK_PRIOR: target = cur < 0 ? 0 : (INT)(cur - l.visible); break;
    case VK_NEXT: target = cur < 0 ? 0 : (INT)(cur + l.visible); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = (INT)(n - 1); break;
    default: return;
    }
    if (target < 0) target = 0;
    if (target >= n) target = (INT)(n - 1);
    SelectByUser(r, target);
}

// A typed character goes to the next line that begins with it.
static void Character(ListBoxRecord* r, WPARAM c) {
    if (c < ' ' || c > 0xFF) return;
    char prefix[2] = {(char)c, 0};
    LRESULT found = FindPrefix(r, r->selected, prefix);
    if (found >= 0) SelectByUser(r, (INT)found);
}

static INT PointX(LPARAM lParam) { return (INT)(int16_t)LOWORD(lParam); }
static INT PointY(LPARAM lParam) { return (INT)(int16_t)HIWORD(lParam); }

// The left button went down at a client point of a dropped list: outside
// it closes the list, on the bar the bar takes the press (and the capture
// until the button comes up), on a line the line is highlighted.
static void DroppedPress(ListBoxRecord* r, WPARAM keys, LPARAM point) {
    RECT c;
    GetClientRect(r->window, &c);
    INT x = PointX(point), y = PointY(point);
    if (x < 0 || y < 0 || x >= c.right || y >= c.bottom) {
        ComboListEvent(r->combo, ComboListDismiss, -1);
        return;
    }
    ListLayout l = Layout(r);
    if (l.barShown && x >= l.lines.right) {
        RECT b;
        GetWindowRect(r->bar, &b);
        POINT p = {x, y};
        ClientToScreen(r->window, &p);
        SendMessage(r->bar, WM_LBUTTONDOWN, keys, MAKELPARAM(p.x - b.left, p.y - b.top));
        return;
    }
    INT index = LineAt(r, l, x, y, nullptr);
    if (index >= 0) Select(r, index);
}

// The left button came up at a client point of a dropped list: on a line
// it picks the line.
static void DroppedRelease(ListBoxRecord* r, LPARAM point) {
    HWND window = r->window, combo = r->combo;
    ComboListEvent(combo, ComboListButtonUp, -1);
    r = Find(window);
    if (!r || !IsWindowVisible(window)) return;
    ListLayout l = Layout(r);
    INT index = LineAt(r, l, PointX(point), PointY(point), nullptr);
    if (index >= 0) ComboListEvent(combo, ComboListPick, index);
}

// A list of its own: a press takes the focus and selects the line under it;
// while the button is held the selection follows the pointer, scrolling
// when it leaves the box above or below.
static void Press(ListBoxRecord* r, LPARAM point) {
    HWND window = r->window;
    if (!IsWindowEnabled(window)) return;
    if (GetFocus() != window) SetFocus(window);
    r = Find(window);
    if (!r) return;
    ListLayout l = Layout(r);
    int onLines = 0;
    INT index = LineAt(r, l, PointX(point), PointY(point), &onLines);
    if (!onLines) return;
    r->held = 1;
    SetCapture(window);
    if (index >= 0) SelectByUser(r, index);
}

static void Drag(ListBoxRecord* r, LPARAM point) {
    ListLayout l = Layout(r);
    INT y = PointY(point), index;
    if (y < l.lines.top)
        index = (INT)(r->top - 1);
    else if (y >= l.lines.bottom)
        index = (INT)(r->top + l.visible);
    else
        index = (INT)(r->top + (y - l.lines.top) / l.lineHeight);
    if (index >= Count(r)) index = (INT)(Count(r) - 1);
    if (index >= 0) SelectByUser(r, index);
}

// WM_VSCROLL from the bar child.
static void Scroll(ListBoxRecord* r, WPARAM code, INT position) {
    ListLayout l = Layout(r);
    switch (code) {
    case SB_LINEUP: SetTop(r, (INT)(r->top - 1)); break;
    case SB_LINEDOWN: SetTop(r, (INT)(r->top + 1)); break;
    case SB_PAGEUP: SetTop(r, (INT)(r->top - l.visible)); break;
    case SB_PAGEDOWN: SetTop(r, (INT)(r->top + l.visible)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(r, position); break;
    case SB_TOP: SetTop(r, 0); break;
    case SB_BOTTOM: SetTop(r, l.maxTop); break;
    case SB_ENDSCROLL:
        // the bar held the capture for its press; an open dropped list takes it back
        if (r->combo && IsWindowVisible(r->window) && !GetCapture()) SetCapture(r->window);
        break;
    default: break;
    }
}

// ---- the procedure ---------------------------------------------------------------------------

static LRESULT Lines(ListBoxRecord* r, UINT message, WPARAM wParam, LPARAM lParam) {
    INT index = (INT)(int16_t)wParam;
    switch (message) {
    case LB_ADDSTRING: return Add(r, TextParam(lParam));
    case LB_INSERTSTRING:
        if (index == -1) index = Count(r);
        if (index < 0 || index > Count(r)) return LB_ERR;
        return InsertAt(r, index, TextParam(lParam));
    case LB_DELETESTRING: return Delete(r, index);
    case LB_RESETCONTENT: Reset(r); return LB_OKAY;
    case LB_GETCOUNT: return Count(r);
    case LB_GETTEXT: {
        if (index < 0 || index >= Count(r)) return LB_ERR;
        char* buffer = (char*)FarPointerGet(lParam);
        const char* text = TextOf(r, index);
        if (buffer) strcpy(buffer, text);
        return (LRESULT)strlen(text);
    }
    case LB_GETTEXTLEN:
        if (index < 0 || index >= Count(r)) return LB_ERR;
        return (LRESULT)r->lines[(size_t)index].size();
    case LB_GETCURSEL: return r->selected >= 0 ? (LRESULT)r->selected : LB_ERR;
    case LB_SETCURSEL:
        if (index == -1) {
            Select(r, -1);
            return LB_ERR;
        }
        if (index < 0 || index >= Count(r)) return LB_ERR;
        Select(r, index);
        return index;
    case LB_FINDSTRING: return FindPrefix(r, index, TextParam(lParam));
    case LB_GETTOPINDEX: return r->top;
    case LB_SETTOPINDEX:
        if (index < 0 || index >= Count(r)) return LB_ERR;
        SetTop(r, index);
        return LB_OKAY;
    default: return LB_ERR;
    }
}

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ListBoxRecord* r = Find(window);
    switch (message) {
    case WM_NCCREATE: {
        // the list draws its border itself, inside its client area
        r = Make(window);
        DWORD style = StyleOf(window);
        r->framed = (style & WS_BORDER) != 0;
        SetWindowLong(window, GWL_STYLE, (LONG)((style & ~WS_BORDER) | WS_CLIPCHILDREN));
        return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_CREATE:
        if (r && (StyleOf(window) & WS_VSCROLL)) {
            r->bar = CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_VERT, 0, 0, ListBoxBarWidth(), 0, window,
                                  (HMENU)ListBarId, (HINSTANCE)GetWindowWord(window, GWW_HINSTANCE), 0);
            r = Find(window);
            if (r) PlaceBar(r);
        }
        return 0;
    case WM_NCDESTROY: {
        HWND combo = r ? r->combo : (HWND)0;
        Free(window);
        if (combo) ComboListEvent(combo, ComboListGone, -1);
        return DefWindowProc(window, message, wParam, lParam);
    }
    default: break;
    }
    if (!r) return DefWindowProc(window, message, wParam, lParam);
    if (message >= LB_ADDSTRING && message <= LB_SETTOPINDEX) return Lines(r, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        PlaceBar(r);
        if ((r = Find(window)) != nullptr) ContentChanged(r);
        return 0;
    case WM_SETFONT:
        r->font = wParam;
        UpdateBar(r);
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return r->font;
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1; // painting covers the whole box
    case WM_PAINT: Paint(window); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        r->focused = message == WM_SETFOCUS;
        InvalidateLine(r, r->selected >= 0 ? r->selected : r->top);
        return 0;
    case WM_KEYDOWN:
        if (!r->combo) Key(r, wParam);
        return 0;
    case WM_CHAR:
        if (!r->combo) Character(r, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (r->combo) {
            DroppedPress(r, wParam, lParam);
            return 0;
        }
        Press(r, lParam);
        r = Find(window);
        if (r && message == WM_LBUTTONDBLCLK && r->held && (StyleOf(window) & LBS_NOTIFY) &&
            LineAt(r, Layout(r), PointX(lParam), PointY(lParam), nullptr) >= 0)
            ControlNotify(window, LBN_DBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        if (r->combo) {
            INT index = LineAt(r, Layout(r), PointX(lParam), PointY(lParam), nullptr);
            if (index >= 0) Select(r, index);
        } else if (r->held) {
            Drag(r, lParam);
        }
        return 0;
    case WM_LBUTTONUP:
        if (r->combo) {
            DroppedRelease(r, lParam);
            return 0;
        }
        if (r->held) {
            r->held = 0;
            if (GetCapture() == window) ReleaseCapture();
        }
        return 0;
    case WM_VSCROLL:
        if ((HWND)HIWORD(lParam) == r->bar) Scroll(r, wParam, (INT)(int16_t)LOWORD(lParam));
        return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

void ListBoxDropFor(HWND list, HWND combo) {
    ListBoxRecord* r = Find(list);
    if (!r) return;
    r->combo = combo;
    r->framed = 1;
    ContentChanged(r);
}
