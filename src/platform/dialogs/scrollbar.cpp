// The "SCROLLBAR" class: a horizontal (SBS_HORZ) or vertical (SBS_VERT)
// bar with an arrow button at each end, a grey track between them and a
// square thumb placed in the track by the position within the range.
//
// The bar never moves its own thumb on input: it tells its parent
// (WM_HSCROLL or WM_VSCROLL: the code in wParam, the position in the low
// word of lParam and the bar's handle in the high word) and the parent sets
// the new position with SetScrollPos. Only while the thumb is dragged is it
// drawn where the pointer holds it.
//
// Each bar's state is a record of this file, made at WM_CREATE, found from
// the window handle and freed at WM_NCDESTROY. The focus shows as a dotted
// rectangle inside the thumb (inside the track when there is no thumb).
#include <memory>
#include <vector>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/user/user_internal.h"

// The parts of a bar, as a press finds them.
enum BarPart { PartNone, PartLineUp, PartLineDown, PartPageUp, PartPageDown, PartThumb };

enum : UINT { RepeatTimer = 1 };
enum : UINT { FirstRepeatMs = 400, RepeatMs = 50 };

struct ScrollBarRecord {
    HWND window;
    INT minimum, maximum, position;
    int held;     // the BarPart the left button went down on, PartNone when none is held
    int over;     // the pointer is on the held part (a held arrow or page area is drawn pressed)
    int repeated; // the repeat timer has fired once and runs at RepeatMs
    INT dragFrom; // while the thumb is dragged: pointer offset from the thumb's start, along the bar
    INT dragAt;   // where the dragged thumb starts, along the bar
    INT dragPosition;
    int focused;
    WORD keyHeld; // the key whose WM_KEYDOWN sent a code; its WM_KEYUP sends SB_ENDSCROLL
};

static WindowRecords<ScrollBarRecord> g_bars;

// The record of a bar that exists: a record left by an earlier run of the
// window system, whose handle now names a window of another class, is none.
static ScrollBarRecord* Find(HWND window) {
    Window* w = WindowGet(window);
    if (!w || !w->cls || w->cls->proc != ScrollBarProc) return nullptr;
    return g_bars.Find(window);
}

// Made at WM_CREATE.
static ScrollBarRecord* Make(HWND window) {
    ScrollBarRecord* b = g_bars.Make(window);
    b->window = window;
    return b;
}

static void Free(HWND window) { g_bars.Free(window); }

static int Vertical(HWND window) { return (GetWindowLong(window, GWL_STYLE) & SBS_VERT) != 0; }

// ---- geometry --------------------------------------------------------------------
// Worked along the bar (x of a horizontal bar, y of a vertical one) and
// turned into client rectangles at the end.
struct BarLayout {
    int vertical;
    INT length;  // the client area along the bar
    INT breadth; // and across it
    INT arrow;   // each arrow button's length along the bar
    INT line;    // LookLine()
    // the thumb's travel: from trackFrom to trackFrom + travel (its start);
    // the track overlaps the arrows' outlines so that lines are shared
    INT trackFrom, travel;
    INT thumb;   // the thumb's side; 0 when no thumb is shown
    INT thumbAt; // the thumb's start along the bar
};

static RECT Span(const BarLayout& l, INT from, INT to) {
    if (l.vertical) return RECT{0, from, l.breadth, to};
    return RECT{from, 0, to, l.breadth};
}

// The thumb's start for a position of the bar's range.
static INT ThumbAtOf(const BarLayout& l, const ScrollBarRecord* b, INT position) {
    long long range = (long long)b->maximum - b->minimum;
    if (range <= 0) return l.trackFrom;
    long long offset = ((long long)position - b->minimum) * l.travel;
    return (INT)(l.trackFrom + (offset * 2 + range) / (range * 2));
}

// The position of the range whose thumb starts nearest to `at`.
static INT PositionOf(const BarLayout& l, const ScrollBarRecord* b, INT at) {
    if (at < l.trackFrom) at = l.trackFrom;
    if (at > l.trackFrom + l.travel) at = (INT)(l.trackFrom + l.travel);
    long long range = (long long)b->maximum - b->minimum;
    if (l.travel <= 0 || range <= 0) return b->minimum;
    long long offset = (long long)(at - l.trackFrom) * range;
    return (INT)(b->minimum + (offset * 2 + l.travel) / ((long long)l.travel * 2));
}

// The layout of the bar as it is to be drawn now: a dragged thumb where the
// pointer holds it, else at the position. A disabled bar, an empty range
// and a track shorter than the thumb show no thumb.
static BarLayout Layout(HWND window, const ScrollBarRecord* b) {
    BarLayout l = {};
    RECT c;
    GetClientRect(window, &c);
    l.vertical = Vertical(window);
    l.length = l.vertical ? c.bottom : c.right;
    l.breadth = l.vertical ? c.right : c.bottom;
    l.line = LookLine();
    l.arrow = l.breadth;
    if (2 * l.arrow > l.length) l.arrow = (INT)(l.length / 2);
    l.trackFrom = (INT)(l.arrow - l.line);
    INT trackTo = (INT)(l.length - l.arrow + l.line);
    l.thumb = l.breadth;
    l.travel = (INT)(trackTo - l.trackFrom - l.thumb);
    if (l.travel < 0 || b->maximum <= b->minimum || !IsWindowEnabled(window)) {
        l.thumb = 0;
        l.travel = l.travel < 0 ? 0 : l.travel;
    }
    l.thumbAt = b->held == PartThumb ? b->dragAt : ThumbAtOf(l, b, b->position);
    return l;
}

// The part of the bar at a client point, `at` along the bar and `across`
// it; PartNone off the bar.
static int PartAt(const BarLayout& l, INT at, INT across) {
    if (at < 0 || at >= l.length || across < 0 || across >= l.breadth) return PartNone;
    if (at < l.arrow) return PartLineUp;
    if (at >= l.length - l.arrow) return PartLineDown;
    if (!l.thumb) return PartNone;
    if (at < l.thumbAt) return PartPageUp;
    if (at >= l.thumbAt + l.thumb) return PartPageDown;
    return PartThumb;
}

static INT Along(const BarLayout& l, LPARAM point) { return (INT)(l.vertical ? HIWORD(point) : LOWORD(point)); }
static INT Across(const BarLayout& l, LPARAM point) { return (INT)(l.vertical ? LOWORD(point) : HIWORD(point)); }

// ---- painting -------------------------------------------------------------------

static void PaintArrow(HDC dc, const BarLayout& l, INT from, INT to, int direction, int pressed, int enabled) {
    RECT r = Span(l, from, to);
    LookButton(dc, &r, pressed, 0);
    // the glyph inside the outline and the bevel, shifted with a pressed face
    INT in = (INT)(2 * l.line), shift = pressed ? l.line : (INT)0;
    RECT glyph = {(INT)(r.left + in + shift), (INT)(r.top + in + shift), (INT)(r.right - in + shift),
                  (INT)(r.bottom - in + shift)};
    LookArrow(dc, &glyph, direction, enabled);
}

static void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    ScrollBarRecord* b = Find(window);
    if (b) {
        BarLayout l = Layout(window, b);
        int enabled = IsWindowEnabled(window);
        RECT all = Span(l, 0, l.length);
        LookFill(dc, &all, LookFace);
        LookFrame(dc, &all, LookBlack);
        int pressed = b->over ? b->held : PartNone;
        PaintArrow(dc, l, 0, l.arrow, l.vertical ? 0 : 2, pressed == PartLineUp, enabled);
        PaintArrow(dc, l, (INT)(l.length - l.arrow), l.length, l.vertical ? 1 : 3, pressed == PartLineDown, enabled);
        if (l.thumb) {
            // a held page area darkens between the arrow and the thumb, inside the frame
            INT from = pressed == PartPageUp ? l.arrow : pressed == PartPageDown ? (INT)(l.thumbAt + l.thumb) : 0;
            INT to = pressed == PartPageUp ? l.thumbAt : pressed == PartPageDown ? (INT)(l.length - l.arrow) : 0;
            if (from < to) {
                RECT page = Span(l, from, to);
                if (l.vertical) {
                    page.left = l.line;
                    page.right = (INT)(l.breadth - l.line);
                } else {
                    page.top = l.line;
                    page.bottom = (INT)(l.breadth - l.line);
                }
                LookFill(dc, &page, LookShadow);
            }
            RECT thumb = Span(l, l.thumbAt, (INT)(l.thumbAt + l.thumb));
            LookButton(dc, &thumb, 0, 0);
            if (b->focused) {
                INT in = (INT)(3 * l.line);
                RECT focus = {(INT)(thumb.left + in), (INT)(thumb.top + in), (INT)(thumb.right - in),
                              (INT)(thumb.bottom - in)};
                LookFocusRect(dc, &focus);
            }
        } else if (b->focused && enabled) {
            RECT track = Span(l, (INT)(l.arrow + l.line), (INT)(l.length - l.arrow - l.line));
            if (l.vertical) {
                track.left = (INT)(2 * l.line);
                track.right = (INT)(l.breadth - 2 * l.line);
            } else {
                track.top = (INT)(2 * l.line);
                track.bottom = (INT)(l.breadth - 2 * l.line);
            }
            LookFocusRect(dc, &track);
        }
    }
    EndPaint(window, &ps);
}

// Repaint the bar now (only the bar; nothing when it is not on screen).
static void Redraw(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// ---- telling the parent -------------------------------------------------------------

// Send code to the parent with the bar's position, or the given one for the
// thumb's codes. The parent may do anything meanwhile, the bar's end
// included: callers find the record again afterwards.
static void Tell(HWND window, WPARAM code, INT position) {
    HWND parent = GetParent(window);
    if (!parent) return;
    UINT message = Vertical(window) ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(parent, message, code, MAKELPARAM(position, window));
}

static void TellPosition(HWND window, WPARAM code) {
    ScrollBarRecord* b = Find(window);
    if (b) Tell(window, code, b->position);
}

static WPARAM CodeOf(int part) {
    switch (part) {
    case PartLineUp: return SB_LINEUP;
    case PartLineDown: return SB_LINEDOWN;
    case PartPageUp: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
    }
}

// ---- the mouse --------------------------------------------------------------------

// The left button went down at point (client coordinates): a tab stop takes
// the focus; an arrow or a page area tells its code at once and again while
// held; the thumb starts its drag. The bar holds the capture until the
// button comes up.
static void Press(HWND window, LPARAM point) {
    if (!IsWindowEnabled(window)) return;
    if (GetWindowLong(window, GWL_STYLE) & WS_TABSTOP) SetFocus(window);
    ScrollBarRecord* b = Find(window);
    if (!b || b->held != PartNone) return;
    BarLayout l = Layout(window, b);
    INT at = Along(l, point);
    int part = PartAt(l, at, Across(l, point));
    if (part == PartNone) return;
    b->held = part;
    b->over = 1;
    b->repeated = 0;
    SetCapture(window);
    if (part == PartThumb) {
        b->dragFrom = (INT)(at - l.thumbAt);
        b->dragAt = l.thumbAt;
        b->dragPosition = b->position;
        Redraw(window);
        return;
    }
    SetTimer(window, RepeatTimer, FirstRepeatMs, nullptr);
    Redraw(window);
    TellPosition(window, CodeOf(part));
}

// The pointer is at point while the button is held: a dragged thumb
// follows it and tells each new position; a held arrow or page area is
// drawn pressed only while the pointer is on it.
static void Move(HWND window, LPARAM point) {
    ScrollBarRecord* b = Find(window);
    if (!b || b->held == PartNone) return;
    BarLayout l = Layout(window, b);
    INT at = Along(l, point);
    if (b->held == PartThumb) {
        INT thumbAt = (INT)(at - b->dragFrom);
        if (thumbAt < l.trackFrom) thumbAt = l.trackFrom;
        if (thumbAt > l.trackFrom + l.travel) thumbAt = (INT)(l.trackFrom + l.travel);
        INT position = PositionOf(l, b, thumbAt);
        int changed = position != b->dragPosition;
        b->dragPosition = position;
        if (thumbAt != b->dragAt) {
            b->dragAt = thumbAt;
            Redraw(window);
        }
        if (changed) Tell(window, SB_THUMBTRACK, position);
        return;
    }
    int over = PartAt(l, at, Across(l, point)) == b->held;
    if (over != b->over) {
        b->over = over;
        Redraw(window);
    }
}

// The held press ends: the repeat stops, the capture goes, the bar is drawn
// at rest. A dragged thumb tells its final position; then SB_ENDSCROLL.
static void Release(HWND window) {
    ScrollBarRecord* b = Find(window);
    if (!b || b->held == PartNone) return;
    int part = b->held;
    INT position = b->dragPosition;
    b->held = PartNone;
    b->over = 0;
    KillTimer(window, RepeatTimer);
    if (GetCapture() == window) ReleaseCapture();
    Redraw(window);
    if (part == PartThumb) {
        Tell(window, SB_THUMBPOSITION, position);
        if (!Find(window)) return;
    }
    TellPosition(window, SB_ENDSCROLL);
}

// The repeat timer: the first time it also sets the faster period. The held
// arrow or page area tells its code again while the pointer is on it; a
// page area stops once the thumb has come to the pointer.
static void Repeat(HWND window) {
    ScrollBarRecord* b = Find(window);
    if (!b || b->held == PartNone || b->held == PartThumb) {
        KillTimer(window, RepeatTimer);
        return;
    }
    if (GetCapture() != window) {
        // the capture was taken away: the press is over
        Release(window);
        return;
    }
    if (!b->repeated) {
        b->repeated = 1;
        SetTimer(window, RepeatTimer, RepeatMs, nullptr);
    }
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    BarLayout l = Layout(window, b);
    int over = PartAt(l, l.vertical ? p.y : p.x, l.vertical ? p.x : p.y) == b->held;
    if (over != b->over) {
        b->over = over;
        Redraw(window);
    }
    if (over) TellPosition(window, CodeOf(b->held));
}

// ---- the keyboard -------------------------------------------------------------------

// The code a key sends, or -1 for a key the bar leaves alone.
static int KeyCode(WPARAM vk) {
    switch (vk) {
    case VK_LEFT:
    case VK_UP: return SB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return -1;
    }
}

// ---- the window procedure -------------------------------------------------------------

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: Make(window); return 0;
    case WM_NCDESTROY: Free(window); return DefWindowProc(window, message, wParam, lParam);
    case WM_ERASEBKGND: return 1; // painting covers the whole bar
    case WM_PAINT: Paint(window); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: Press(window, lParam); return 0;
    case WM_MOUSEMOVE: Move(window, lParam); return 0;
    case WM_LBUTTONUP: Release(window); return 0;
    case WM_TIMER:
        if (wParam == RepeatTimer) Repeat(window);
        return 0;
    case WM_KEYDOWN: {
        ScrollBarRecord* b = Find(window);
        int code = KeyCode(wParam);
        if (!b || code < 0 || !IsWindowEnabled(window)) return 0;
        b->keyHeld = wParam;
        TellPosition(window, (WPARAM)code);
        return 0;
    }
    case WM_KEYUP: {
        ScrollBarRecord* b = Find(window);
        if (!b || !b->keyHeld || b->keyHeld != wParam) return 0;
        b->keyHeld = 0;
        TellPosition(window, SB_ENDSCROLL);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        ScrollBarRecord* b = Find(window);
        if (!b) return 0;
        b->focused = message == WM_SETFOCUS;
        if (!b->focused) b->keyHeld = 0;
        Redraw(window);
        return 0;
    }
    case WM_ENABLE: {
        // a bar disabled while held lets the press go without telling
        ScrollBarRecord* b = Find(window);
        if (b && !wParam && b->held != PartNone) {
            b->held = PartNone;
            b->over = 0;
            KillTimer(window, RepeatTimer);
            if (GetCapture() == window) ReleaseCapture();
        }
        Redraw(window);
        return 0;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// ---- the position and the range -------------------------------------------------------
// Only a bar control (SB_CTL on a "SCROLLBAR" window) has them; a window's
// own bars (SB_HORZ, SB_VERT) are not drawn by this platform, and the calls
// answer 0 for them.

INT SetScrollPos(HWND window, INT bar, INT position, BOOL redraw) {
    ScrollBarRecord* b = bar == SB_CTL ? Find(window) : nullptr;
    if (!b) return 0;
    INT old = b->position;
    if (position < b->minimum) position = b->minimum;
    if (position > b->maximum) position = b->maximum;
    b->position = position;
    if (redraw && position != old) Redraw(window);
    return old;
}

INT GetScrollPos(HWND window, INT bar) {
    ScrollBarRecord* b = bar == SB_CTL ? Find(window) : nullptr;
    return b ? b->position : (INT)0;
}

// A range given backwards is taken the right way round; the position is
// moved into the new range.
void SetScrollRange(HWND window, INT bar, INT minimum, INT maximum, BOOL redraw) {
    ScrollBarRecord* b = bar == SB_CTL ? Find(window) : nullptr;
    if (!b) return;
    if (minimum > maximum) {
        INT t = minimum;
        minimum = maximum;
        maximum = t;
    }
    b->minimum = minimum;
    b->maximum = maximum;
    if (b->position < minimum) b->position = minimum;
    if (b->position > maximum) b->position = maximum;
    if (redraw) Redraw(window);
}

void GetScrollRange(HWND window, INT bar, INT* minimum, INT* maximum) {
    ScrollBarRecord* b = bar == SB_CTL ? Find(window) : nullptr;
    if (minimum) *minimum = b ? b->minimum : (INT)0;
    if (maximum) *maximum = b ? b->maximum : (INT)0;
}
