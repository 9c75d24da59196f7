// Window classes and windows: creation and destruction, the window tree and
// its z-order, geometry, text, window words, showing and enabling.
#include <algorithm>
#include <cstring>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/user/user_internal.h"

// Handles 0 and 1 and the top of the range stand for HWND_TOP, HWND_BOTTOM,
// HWND_NOTOPMOST and HWND_TOPMOST; windows are numbered from 0x10.
static const HWND FirstHandle = 0x0010;
static const HWND LastHandle = 0xFFEF;

// The one instance of the window manager's state. The code here names it directly and the other
// files reach the same object through User(), so a change made on either side is seen by both at
// once.
static UserState g_user;

UserState& User() { return g_user; }

// Looks the handle up in the sparse table; a free slot holds a null pointer. The size check also
// covers the time after UserStop, when the table is empty. The pointer lives only as long as the
// window, so code that has sent a message must look the handle up again before using the record.
Window* WindowGet(HWND handle) {
    UserState& u = g_user;
    if (handle == 0 || handle >= u.windowTable.size()) return nullptr;
    return u.windowTable[handle].get();
}

// Searches round the handle range from nextHandle on. Because nextHandle moves past each slot
// tried, a handle just freed is not given out again until the search has come round to it, which
// keeps stale handles from soon naming a new window. Returns 0 when the range is full.
static HWND AllocateHandle() {
    UserState& u = g_user;
    if (u.windowTable.size() < 0x10000) u.windowTable.resize(0x10000);
    // After UserStop nextHandle is 0, which lies outside the range, so the search starts again at
    // FirstHandle.
    if (u.nextHandle < FirstHandle || u.nextHandle > LastHandle) u.nextHandle = FirstHandle;
    // Both ends of the range count, so a full search tries 0xFFEF - 0x10 + 1 = 0xFFE0 slots.
    for (int tries = 0; tries <= LastHandle - FirstHandle; tries++) {
        HWND h = u.nextHandle;
        u.nextHandle = (HWND)(h >= LastHandle ? FirstHandle : h + 1);
        if (!u.windowTable[h]) return h;
    }
    return 0;
}

// Returns a copy, so a caller may destroy windows while it walks the list. A handle in the copy
// can then be stale and needs a WindowGet before use.
std::vector<HWND> WindowAll() { return g_user.live; }

void WindowFrame(DWORD style, DWORD exStyle, INT* border, INT* caption) {
    // At 96 DPI thick frames and dialog frames are 4 pixels, a plain border
    // 1; a caption adds 18 pixels of title bar above the client area. They
    // grow with the DPI, as the caption's text does.
    INT dpi = PlatformDpi();
    INT line = dpi >= 144 ? MulDiv(1, dpi, 96) : 1, thick = MulDiv(4, dpi, 96);
    INT b = 0, c = 0;
    // WS_CAPTION consists of the WS_BORDER and WS_DLGFRAME bits, so the whole mask has to match. A
    // plain non-zero test would give a caption to a window that has only a border.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        b = (style & WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME) ? thick : line;
        c = MulDiv(18, dpi, 96);
    } else if ((style & WS_THICKFRAME) || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        b = thick;
    } else if (style & WS_BORDER) {
        b = line;
    }
    *border = b;
    *caption = c;
}

// Adds up window positions and frames from w outwards. At 96 DPI a top-level window at (100, 50)
// with a thin border and a caption has its client area at (101, 69); a frameless child at (10, 10)
// in it has its own at (111, 79).
POINT WindowClientOrigin(const Window* w) {
    POINT p = {0, 0};
    const Window* cur = w;
    while (cur) {
        INT border, caption;
        WindowFrame(cur->style, cur->exStyle, &border, &caption);
        p.x = (INT)(p.x + cur->rect.left + border);
        p.y = (INT)(p.y + cur->rect.top + border + caption);
        // A top-level window's rectangle is already in screen coordinates, so the walk ends here
        // and the desktop is not added.
        if (!(cur->style & WS_CHILD)) break;
        cur = WindowGet(cur->parent);
    }
    return p;
}

// Climbs from the window to its top-level window and stops at the first one that is hidden. A
// chain that breaks off because a parent no longer exists counts as not on screen.
int WindowOnScreen(const Window* w) {
    while (w) {
        if (!(w->style & WS_VISIBLE)) return 0;
        if (!(w->style & WS_CHILD)) return 1;
        w = WindowGet(w->parent);
    }
    return 0;
}

// Follows parents while the window is a child. An unknown handle gives 0; if a parent is missing,
// the last window reached is the answer.
HWND WindowTopLevel(HWND h) {
    Window* w = WindowGet(h);
    while (w && (w->style & WS_CHILD)) {
        Window* p = WindowGet(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->handle : 0;
}

// ---- classes ------------------------------------------------------------------

static WindowClass* FindClass(LPCSTR name) {
    // A class is asked for either by its string, compared without regard to case, or by its atom
    // carried in the pointer value itself. The atom case has to be told apart first, since such a
    // pointer must not be read as text.
    if (!name) return nullptr;
    for (auto& c : g_user.classes) {
        if (IS_INTRESOURCE(name)) {
            if (c->atom == (ATOM)(uintptr_t)name) return c.get();
        } else if (lstrcmpi(c->name.c_str(), name) == 0) {
            return c.get();
        }
    }
    return nullptr;
}

// Returns the new class's atom, or 0 when the record is refused. Names are unique across the whole
// program whatever the instance, and an atom is not accepted as the name of a new class.
ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) return 0;
    if (wc->lpszClassName[0] == 0 || FindClass(wc->lpszClassName)) return 0;
    if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0) return 0;
    // The atom starts from 0xC000 plus the number of classes, and this limit keeps that sum within
    // 16 bits: with 0x3FFE classes present it is 0xFFFE.
    if (g_user.classes.size() >= 0x3FFF) return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->atom = (ATOM)(0xC000 + g_user.classes.size());
    // class atoms are never reused within a run, so a stale atom names nothing
    for (auto& other : g_user.classes)
        if (other->atom >= c->atom) c->atom = (ATOM)(other->atom + 1);
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->windows = 0;
    ATOM atom = c->atom;
    g_user.classes.push_back(std::move(c));
    return atom;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    WindowClass* c = FindClass(className);
    // Each window holds a bare pointer to its class record, so the record may go only when its
    // window count is back to 0.
    if (!c || c->windows > 0) return FALSE;
    for (size_t i = 0; i < g_user.classes.size(); i++) {
        if (g_user.classes[i].get() == c) {
            g_user.classes.erase(g_user.classes.begin() + (long)i);
            return TRUE;
        }
    }
    return FALSE;
}

// ---- z-order --------------------------------------------------------------------

static void Unlink(Window* w) {
    // Takes w out of its parent's z-order list but leaves w->parent as it is, so LinkAt can put it
    // back in the same list. The desktop has no parent, so nothing happens for it.
    Window* p = WindowGet(w->parent);
    if (!p) return;
    auto& list = p->children;
    list.erase(std::remove(list.begin(), list.end(), w->handle), list.end());
}

// Both operands of the && make the result 0 or 1, so two results can be compared directly. A child
// window is in no top-most band even when it carries WS_EX_TOPMOST.
static int IsTopmostBand(const Window* w) { return !(w->style & WS_CHILD) && (w->exStyle & WS_EX_TOPMOST); }

// Put w in its parent's list at the front of its band (top-most windows
// come before the others) or at the back of it.
static void LinkAt(Window* w, int front) {
    // The window must not be in the list when this is called, or it would stand there twice;
    // callers unlink it first unless it is new. The band follows from exStyle, so WS_EX_TOPMOST
    // has to be set or cleared beforehand.
    Window* p = WindowGet(w->parent);
    if (!p) return;
    auto& list = p->children;
    int topmost = IsTopmostBand(w);
    // For a list T1 T2 N1 N2 with two top-most windows, a top-most w gets bandStart 0 and bandEnd
    // 2, and any other w gets bandStart 2 and bandEnd 4. The front position is bandStart and the
    // back position is bandEnd.
    size_t bandStart = 0, bandEnd = 0;
    while (bandEnd < list.size()) {
        Window* s = WindowGet(list[bandEnd]);
        if (s && IsTopmostBand(s) != topmost) {
            if (topmost) break;      // the top-most band ends here
            bandStart = bandEnd + 1; // still inside the top-most band
        }
        bandEnd++;
    }
    if (!topmost) bandEnd = list.size();
    list.insert(list.begin() + (long)(front ? bandStart : bandEnd), w->handle);
}

// Bring a top-level window to the top of its band, its owned windows above it.
static void BringToTop(Window* w) {
    Unlink(w);
    LinkAt(w, 1);
    if (w->style & WS_CHILD) return;
    Window* desk = WindowGet(g_user.desktop);
    if (!desk) return;
    // The owned windows are gathered before any is moved, because the calls below reorder the very
    // list that is being walked.
    std::vector<HWND> owned;
    for (HWND h : desk->children) {
        Window* o = WindowGet(h);
        if (o && o->owner == w->handle && o != w) owned.push_back(h);
    }
    // keep the owned windows' order among themselves
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        Window* o = WindowGet(*it);
        // Each call puts its window at the very front of the band, so going backwards through A B
        // raises B first and then A, and the order ends as A B w. The recursion carries along
        // windows owned by the owned ones.
        if (o && IsTopmostBand(o) == IsTopmostBand(w)) BringToTop(o);
    }
}

// ---- what a pop-up covers ---------------------------------------------------------
//
// A top-level window of a class with CS_SAVEBITS (the dialogs, the system
// menu, a combo box's drop-down list) keeps a copy of the display under it
// from the moment it shows and puts it back when it is hidden or destroyed:
// what was under it comes back at once, as it was when the window appeared
// (the windows below are clipped out of it meanwhile, gdi/dc.cpp), instead
// of staying until they happen to draw there again. The windows below are
// invalidated all the same, so the ones that paint (a dialog under a
// message box) paint over the copy what changed meanwhile. A window that
// moves or changes size while it shows puts its old place back and keeps
// what it covers at the new one. The copy is dropped, leaving only the
// invalidation, when a window above it overlaps it as it goes or moves (the
// copy would draw over that one) and when the display changed size. A
// window that covers the whole screen keeps none: under it is only the
// desktop, or windows it hides whole, which paint again (the saver's own
// window is one).

static int KeepsWhatItCovers(const Window* w) {
    return w->cls && (w->cls->style & CS_SAVEBITS) && !(w->style & WS_CHILD);
}

// ShowWindow, as the window becomes visible and before anything draws it.
static void SaveUnder(Window* w) {
    w->under = DisplayBits{};
    Display* display = DisplayGet();
    if (!display || !KeepsWhatItCovers(w)) return;
    RECT r;
    GetWindowRect(w->handle, &r);
    if (r.left <= 0 && r.top <= 0 && r.right >= display->width && r.bottom >= display->height) return;
    DisplaySaveBits(&r, &w->under);
}

// A visible top-level window above w overlaps the rectangle.
static int OverlappedFromAbove(const Window* w, const RECT* rect) {
    Window* desk = WindowGet(g_user.desktop);
    if (!desk) return 0;
    for (HWND h : desk->children) {
        if (h == w->handle) return 0; // the rest are below it
        Window* o = WindowGet(h);
        if (!o || !(o->style & WS_VISIBLE)) continue;
        RECT r;
        GetWindowRect(h, &r);
        if (r.left < rect->right && rect->left < r.right && r.top < rect->bottom && rect->top < r.bottom) return 1;
    }
    return 0;
}

// Take the copy of a window that is going from the screen; empty when it
// is not to be put back.
static DisplayBits TakeUnder(Window* w) {
    DisplayBits bits = std::move(w->under);
    w->under = DisplayBits{};
    if (!bits.pixels.empty() && OverlappedFromAbove(w, &bits.rect)) bits = DisplayBits{};
    return bits;
}

// ---- creation -------------------------------------------------------------------

static void SendSizeMove(Window* w) {
    // The handle is kept because a WM_SIZE handler may destroy the window; w is looked up again
    // before WM_MOVE is prepared.
    HWND h = w->handle;
    RECT client;
    GetClientRect(h, &client);
    SendMessage(h, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    w = WindowGet(h);
    if (!w) return;
    POINT origin = WindowClientOrigin(w);
    // WM_MOVE reports the corner of the client area, not of the frame. For a child it is made
    // relative to the parent's client area by subtracting the parent's origin, so a child at (10,
    // 10) with a one-pixel border reports (11, 11).
    if (w->style & WS_CHILD) {
        Window* p = WindowGet(w->parent);
        if (p) {
            POINT po = WindowClientOrigin(p);
            origin.x = (INT)(origin.x - po.x);
            origin.y = (INT)(origin.y - po.y);
        }
    }
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

// Drops the record without sending a message. Unlinking and counting down the class come before
// the reset, because both read the record that the reset frees. Children are expected to be gone
// by now, which DestroyTree sees to.
static void FreeWindow(HWND h) {
    Window* w = WindowGet(h);
    if (!w) return;
    Unlink(w);
    if (w->cls) w->cls->windows--;
    g_user.windowTable[h].reset();
    auto& live = g_user.live;
    live.erase(std::remove(live.begin(), live.end(), h), live.end());
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, INT x, INT y, INT width, INT height,
                    HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    UserState& u = g_user;
    if (!u.desktop) return 0;
    WindowClass* cls = FindClass(className);
    if (!cls) return 0;
    HWND owner = 0;
    if (style & WS_CHILD) {
        if (!WindowGet(parent)) return 0;
    } else {
        if (parent && !WindowGet(parent)) return 0;
        owner = parent ? WindowTopLevel(parent) : 0;
        if (owner == u.desktop) owner = 0;
        parent = u.desktop;
    }
    HWND h = AllocateHandle();
    if (!h) return 0;
    auto rec = std::make_unique<Window>();
    Window* w = rec.get();
    w->handle = h;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style & ~WS_VISIBLE; // becomes visible below, once created
    w->exStyle = exStyle;
    w->parent = parent;
    w->owner = owner;
    w->instance = instance;
    w->id = (style & WS_CHILD) ? (WORD)menu : 0;
    w->rect = {x, y, (INT)(x + width), (INT)(y + height)};
    w->extra.assign((size_t)cls->wndExtra, 0);
    u.windowTable[h] = std::move(rec);
    u.live.push_back(h);
    cls->windows++;
    LinkAt(w, 1);
    if (owner) {
        // an owned window stays above its owner
        Window* ow = WindowGet(owner);
        if (ow && IsTopmostBand(ow) && !IsTopmostBand(w)) w->exStyle |= WS_EX_TOPMOST, Unlink(w), LinkAt(w, 1);
    }

    CREATESTRUCT cs = {};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = (style & WS_CHILD) ? parent : owner;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = (LONG)style;
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    LPARAM csParam = FarPointerMake(&cs);
    LRESULT ok = SendMessage(h, WM_NCCREATE, 0, csParam);
    if (ok == 0 || !WindowGet(h)) {
        FarPointerRelease(csParam);
        if (WindowGet(h)) DestroyWindow(h);
        return 0;
    }
    LRESULT created = SendMessage(h, WM_CREATE, 0, csParam);
    FarPointerRelease(csParam);
    if (created == -1 || !WindowGet(h)) {
        if (WindowGet(h)) DestroyWindow(h);
        return 0;
    }
    w = WindowGet(h);
    SendSizeMove(w);
    if (!WindowGet(h)) return 0;
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOWNORMAL);
    return WindowGet(h) ? h : 0;
}

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, INT x, INT y, INT width, INT height, HWND parent,
                  HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menu, instance, param);
}

// ---- destruction ----------------------------------------------------------------

static void DestroyTree(HWND h) {
    // For a parent with one child the messages come as WM_DESTROY to the parent, WM_DESTROY and
    // WM_NCDESTROY to the child, then WM_NCDESTROY to the parent. The caller must have set the
    // destroying flag and released the input state of h.
    Window* w = WindowGet(h);
    if (!w) return;
    SendMessage(h, WM_DESTROY, 0, 0);
    // the window's own KillTimer in WM_DESTROY still finds its timers
    TimersKillForWindow(h);
    // children still exist while their parent handles WM_DESTROY
    w = WindowGet(h);
    if (!w) return;
    // A copy is walked because FreeWindow takes each child out of the parent's own list.
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        Window* cw = WindowGet(c);
        // A child whose destruction is already under way, for instance when its handler set off
        // this one, is left to that outer call. Setting the flag also makes a DestroyWindow from
        // the child's own handlers return FALSE.
        if (cw && !cw->destroying) {
            cw->destroying = 1;
            InputWindowGone(c);
            DestroyTree(c);
        }
    }
    if (!WindowGet(h)) return;
    SendMessage(h, WM_NCDESTROY, 0, 0);
    // Handlers that ran since the first call may have set timers again, so they are stopped once
    // more before the record goes. Messages still waiting for the window are dropped for the same
    // reason.
    TimersKillForWindow(h);
    QueueDropWindow(h);
    FreeWindow(h);
}

BOOL DestroyWindow(HWND h) {
    UserState& u = g_user;
    Window* w = WindowGet(h);
    if (!w || h == u.desktop || w->destroying) return FALSE;
    w->destroying = 1;
    // owned windows go first
    Window* desk = WindowGet(u.desktop);
    if (desk && !(w->style & WS_CHILD)) {
        std::vector<HWND> owned;
        for (HWND o : desk->children) {
            Window* ow = WindowGet(o);
            if (ow && ow->owner == h) owned.push_back(o);
        }
        for (HWND o : owned) DestroyWindow(o);
    }
    w = WindowGet(h);
    if (!w) return TRUE;
    int wasVisible = WindowOnScreen(w);
    w->style &= ~WS_VISIBLE;
    InputWindowGone(h);
    // put back after the tear-down, so that nothing drawn on the way out
    // (a hidden window still draws into its place) stays over it
    DisplayBits under = TakeUnder(w);
    DestroyTree(h);
    DisplayRestoreBits(&under);
    if (wasVisible) {
        // what was under it shows again
        for (HWND other : WindowAll()) {
            Window* o = WindowGet(other);
            if (o && other != u.desktop && WindowOnScreen(o)) WindowInvalidateWhole(other);
        }
    }
    return TRUE;
}

BOOL IsWindow(HWND h) { return WindowGet(h) != nullptr; }

// A child answers with its parent, a top-level window with its owner, or 0 if it has none; the
// desktop is not reported as the parent of a top-level window.
HWND GetParent(HWND h) {
    Window* w = WindowGet(h);
    if (!w) return 0;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetDesktopWindow() { return g_user.desktop; }

// Finds descendants at any depth, but a window is not its own child. The climb stops at the first
// window without WS_CHILD, so owned windows do not count as children of their owner.
BOOL IsChild(HWND parent, HWND h) {
    Window* w = WindowGet(h);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = WindowGet(w->parent);
    }
    return FALSE;
}

HWND GetWindow(HWND h, UINT relation) {
    Window* w = WindowGet(h);
    if (!w) return 0;
    if (relation == GW_OWNER) return w->owner;
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    // The remaining relations are between siblings in the parent's z-order list, which for a
    // top-level window is the desktop's. The list runs from front to back, so GW_HWNDNEXT is the
    // window just behind and GW_HWNDPREV the one just in front.
    Window* p = WindowGet(w->parent);
    if (!p) return 0;
    auto& list = p->children;
    auto it = std::find(list.begin(), list.end(), h);
    if (it == list.end()) return 0;
    switch (relation) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it + 1 == list.end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == list.begin()) ? 0 : *(it - 1);
    default: return 0;
    }
}

// ---- text and window words ------------------------------------------------------

void SetWindowText(HWND h, LPCSTR text) {
    LPARAM p = FarPointerMake((void*)text);
    SendMessage(h, WM_SETTEXT, 0, p);
    FarPointerRelease(p);
}

INT GetWindowText(HWND h, LPSTR buffer, INT capacity) {
    if (!buffer || capacity <= 0) return 0;
    // The buffer is emptied first, so the caller has a valid string even when the window does not
    // exist or does not answer WM_GETTEXT.
    buffer[0] = 0;
    LPARAM p = FarPointerMake(buffer);
    INT n = (INT)SendMessage(h, WM_GETTEXT, (WPARAM)capacity, p);
    FarPointerRelease(p);
    return n;
}

INT GetWindowTextLength(HWND h) { return (INT)SendMessage(h, WM_GETTEXTLENGTH, 0, 0); }

static int ExtraRange(const Window* w, INT offset, int size) {
    // With 4 extra bytes a word fits at offset 2 but not at 3. The sign is tested first, because a
    // negative offset turned into size_t would become a huge number; this also refuses negative
    // indexes that the callers' switches do not know.
    return offset >= 0 && (size_t)offset + (size_t)size <= w->extra.size();
}

WORD GetWindowWord(HWND h, INT offset) {
    Window* w = WindowGet(h);
    if (!w) return 0;
    switch (offset) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return GetParent(h);
    case GWW_ID: return w->id;
    default: break;
    }
    if (!ExtraRange(w, offset, 2)) return 0;
    // Words and longs lie in the extra bytes low byte first, whatever the host's byte order. A
    // long 0x11223344 stored at offset 0 therefore reads as word 0x3344 at 0 and 0x1122 at 2.
    return (WORD)(w->extra[(size_t)offset] | (w->extra[(size_t)offset + 1] << 8));
}

WORD SetWindowWord(HWND h, INT offset, WORD value) {
    Window* w = WindowGet(h);
    if (!w) return 0;
    // The old value is read before anything changes, as it is the result. A result of 0 can mean
    // either that the old value was 0 or that the call failed.
    WORD old = GetWindowWord(h, offset);
    switch (offset) {
    case GWW_HINSTANCE: w->instance = value; return old;
    case GWW_ID: w->id = value; return old;
    case GWW_HWNDPARENT:
        // For a top-level window this changes the owner, and a handle that names no window clears
        // it. A child keeps its parent, because a new one would also need its z-order lists
        // changed.
        if (!(w->style & WS_CHILD)) w->owner = WindowGet(value) ? value : 0;
        return old;
    default: break;
    }
    if (!ExtraRange(w, offset, 2)) return 0;
    w->extra[(size_t)offset] = (BYTE)value;
    w->extra[(size_t)offset + 1] = (BYTE)(value >> 8);
    return old;
}

LONG GetWindowLong(HWND h, INT offset) {
    Window* w = WindowGet(h);
    if (!w) return 0;
    switch (offset) {
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->exStyle;
    case GWL_WNDPROC: return ProcToken(w->proc);
    default: break;
    }
    if (!ExtraRange(w, offset, 4)) return 0;
    size_t o = (size_t)offset;
    return (LONG)((DWORD)w->extra[o] | ((DWORD)w->extra[o + 1] << 8) | ((DWORD)w->extra[o + 2] << 16) |
                  ((DWORD)w->extra[o + 3] << 24));
}

LONG SetWindowLong(HWND h, INT offset, LONG value) {
    Window* w = WindowGet(h);
    if (!w) return 0;
    LONG old = GetWindowLong(h, offset);
    switch (offset) {
    case GWL_STYLE: {
        // visibility changes only through ShowWindow
        DWORD visible = w->style & WS_VISIBLE;
        w->style = ((DWORD)value & ~WS_VISIBLE) | visible;
        return old;
    }
    case GWL_EXSTYLE: w->exStyle = (DWORD)value; return old;
    case GWL_WNDPROC: {
        WNDPROC proc = ProcFromToken(value);
        if (!proc) return 0;
        w->proc = proc;
        return old;
    }
    default: break;
    }
    if (!ExtraRange(w, offset, 4)) return 0;
    size_t o = (size_t)offset;
    for (int i = 0; i < 4; i++) w->extra[o + (size_t)i] = (BYTE)((DWORD)value >> (8 * i));
    return old;
}

// ---- geometry ---------------------------------------------------------------------

void GetClientRect(HWND h, RECT* rect) {
    if (!rect) return;
    *rect = {0, 0, 0, 0};
    Window* w = WindowGet(h);
    if (!w) return;
    INT border, caption;
    WindowFrame(w->style, w->exStyle, &border, &caption);
    // Client coordinates start at 0, so right and bottom are the width and height. At 96 DPI a 640
    // by 480 window with a thick frame and a caption has 640 - 8 = 632 by 480 - 8 - 18 = 454.
    INT cw = (INT)(w->rect.right - w->rect.left - 2 * border);
    INT ch = (INT)(w->rect.bottom - w->rect.top - 2 * border - caption);
    // A window smaller than its own frame has an empty client area, not a negative one.
    rect->right = cw > 0 ? cw : 0;
    rect->bottom = ch > 0 ? ch : 0;
}

void GetWindowRect(HWND h, RECT* rect) {
    if (!rect) return;
    *rect = {0, 0, 0, 0};
    Window* w = WindowGet(h);
    if (!w) return;
    // A child's rectangle is stored relative to its parent's client area and is shifted to the
    // screen here; a top-level window's is taken as it stands.
    POINT base = {0, 0};
    if (w->style & WS_CHILD) {
        Window* p = WindowGet(w->parent);
        if (p) base = WindowClientOrigin(p);
    }
    rect->left = (INT)(w->rect.left + base.x);
    rect->top = (INT)(w->rect.top + base.y);
    rect->right = (INT)(w->rect.right + base.x);
    rect->bottom = (INT)(w->rect.bottom + base.y);
}

void ClientToScreen(HWND h, POINT* point) {
    Window* w = WindowGet(h);
    if (!w || !point) return;
    POINT o = WindowClientOrigin(w);
    point->x = (INT)(point->x + o.x);
    point->y = (INT)(point->y + o.y);
}

void ScreenToClient(HWND h, POINT* point) {
    Window* w = WindowGet(h);
    if (!w || !point) return;
    POINT o = WindowClientOrigin(w);
    point->x = (INT)(point->x - o.x);
    point->y = (INT)(point->y - o.y);
}

static void Place(Window* w, INT x, INT y, INT width, INT height, int move, int size) {
    RECT r = w->rect;
    if (move) {
        INT dw = (INT)(r.right - r.left), dh = (INT)(r.bottom - r.top);
        r = {x, y, (INT)(x + dw), (INT)(y + dh)};
    }
    if (size) {
        r.right = (INT)(r.left + width);
        r.bottom = (INT)(r.top + height);
    }
    int changed = memcmp(&r, &w->rect, sizeof r) != 0;
    // a pop-up that keeps what it covers puts it back where it was and
    // keeps what it covers where it goes
    DisplayBits covered;
    if (changed) covered = TakeUnder(w);
    w->rect = r;
    if (DisplayRestoreBits(&covered)) SaveUnder(w);
    if (changed) w->frameInvalid = 1;
    if (changed) SendSizeMove(w);
}

void MoveWindow(HWND h, INT x, INT y, INT width, INT height, BOOL repaint) {
    Window* w = WindowGet(h);
    if (!w) return;
    Place(w, x, y, width, height, 1, 1);
    if (repaint && WindowGet(h)) WindowInvalidateWhole(h);
}

BOOL SetWindowPos(HWND h, HWND insertAfter, INT x, INT y, INT cx, INT cy, UINT flags) {
    Window* w = WindowGet(h);
    if (!w || h == g_user.desktop) return FALSE;
    if (!(flags & SWP_NOZORDER)) {
        if (!(w->style & WS_CHILD)) {
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
        if (insertAfter == HWND_BOTTOM) {
            Unlink(w);
            LinkAt(w, 0);
        } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            BringToTop(w);
        } else {
            Window* after = WindowGet(insertAfter);
            if (after && after->parent == w->parent && after != w) {
                Unlink(w);
                auto& list = WindowGet(w->parent)->children;
                auto it = std::find(list.begin(), list.end(), insertAfter);
                list.insert(it + 1, h);
            }
        }
    }
    Place(w, x, y, cx, cy, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE));
    if (!WindowGet(h)) return TRUE;
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(h, SW_HIDE);
    else if (!(flags & SWP_NOREDRAW) && (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        WindowInvalidateWhole(h);
    return TRUE;
}

// ---- showing and painting ---------------------------------------------------------

// A window that appears for the first time is erased at once with its class
// background; later it gets WM_PAINT.
static void FirstShow(HWND h) {
    Window* w = WindowGet(h);
    // A child that is visible itself but has a hidden ancestor stops here. It gets its first
    // drawing later, when the ancestor is shown and this function goes down through the children.
    if (!w || !WindowOnScreen(w)) return;
    if (!w->shownOnce) {
        w->shownOnce = 1;
        // The frame is drawn by the WM_NCPAINT that follows, so the mark is removed to keep
        // BeginPaint from drawing it a second time.
        w->frameInvalid = 0;
        SendMessage(h, WM_NCPAINT, 0, 0);
        if (!WindowGet(h)) return;
        HDC dc = GetDC(h);
        SendMessage(h, WM_ERASEBKGND, (WPARAM)dc, 0);
        ReleaseDC(h, dc);
        w = WindowGet(h);
        if (!w) return;
        // The background was erased just above, so the WM_PAINT to come need not erase it again.
        InvalidateRect(h, nullptr, FALSE);
    } else {
        WindowInvalidateWhole(h);
    }
    w = WindowGet(h);
    if (!w) return;
    std::vector<HWND> children = w->children;
    // bottom of the z-order first, so the top child is drawn last
    for (auto it = children.rbegin(); it != children.rend(); ++it) FirstShow(*it);
}

BOOL ShowWindow(HWND h, INT command) {
    Window* w = WindowGet(h);
    if (!w || h == g_user.desktop) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        SendMessage(h, WM_SHOWWINDOW, FALSE, 0);
        w = WindowGet(h);
        if (!w) return wasVisible;
        int onScreen = WindowOnScreen(w);
        w->style &= ~WS_VISIBLE;
        InputWindowGone(h);
        w = WindowGet(h);
        if (!w) return wasVisible;
        DisplayBits under = TakeUnder(w);
        DisplayRestoreBits(&under);
        if (onScreen) {
            if (w->style & WS_CHILD) {
                if (WindowGet(w->parent)) InvalidateRect(w->parent, nullptr, TRUE);
            } else {
                for (HWND other : WindowAll()) {
                    Window* o = WindowGet(other);
                    if (o && other != g_user.desktop && WindowOnScreen(o)) WindowInvalidateWhole(other);
                }
            }
        }
        return wasVisible;
    }
    if (!wasVisible) {
        SendMessage(h, WM_SHOWWINDOW, TRUE, 0);
        w = WindowGet(h);
        if (!w) return wasVisible;
        w->style |= WS_VISIBLE;
        if (WindowOnScreen(w)) SaveUnder(w);
    }
    // a top-level window is activated as it appears, then erased
    if (!(w->style & WS_CHILD) && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINIMIZED) {
        if (!(w->style & WS_DISABLED))
            ActivateWindow(h, 0);
        else
            BringToTop(w);
    }
    if (!wasVisible && WindowGet(h)) FirstShow(h);
    return wasVisible;
}

BOOL IsWindowVisible(HWND h) {
    // Ancestors count too, so a window with WS_VISIBLE inside a hidden parent gives FALSE.
    Window* w = WindowGet(h);
    return w && WindowOnScreen(w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND h, BOOL enable) {
    Window* w = WindowGet(h);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(h, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        // a disabled window keeps neither the focus nor the capture
        UserState& u = g_user;
        if (u.focus && (u.focus == h || IsChild(h, u.focus))) SetFocus(0);
        if (u.capture && (u.capture == h || IsChild(h, u.capture))) ReleaseCapture();
        if (WindowGet(h)) SendMessage(h, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
    Window* w = WindowGet(h);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

static void InvalidateChildrenUnder(HWND h, RECT r, BOOL erase);

void InvalidateRect(HWND h, const RECT* rect, BOOL erase) {
    if (h == 0) {
        for (HWND other : WindowAll())
            if (other != g_user.desktop) InvalidateRect(other, rect, erase);
        return;
    }
    Window* w = WindowGet(h);
    if (!w || h == g_user.desktop) return;
    RECT client;
    GetClientRect(h, &client);
    RECT r = rect ? *rect : client;
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (w->invalid) {
        w->invalidRect.left = std::min(w->invalidRect.left, r.left);
        w->invalidRect.top = std::min(w->invalidRect.top, r.top);
        w->invalidRect.right = std::max(w->invalidRect.right, r.right);
        w->invalidRect.bottom = std::max(w->invalidRect.bottom, r.bottom);
    } else {
        w->invalidRect = r;
        w->invalid = 1;
    }
    if (erase) w->eraseNeeded = 1;
    InvalidateChildrenUnder(h, r, erase);
}

// Without WS_CLIPCHILDREN a window paints over its children, so those
// under the rectangle r (its client coordinates) are to be painted again
// after it: when the rectangle is made invalid, and again as the window
// paints it (BeginPaint), for a child that painted itself meanwhile
// (UpdateWindow, after a control's value changed) would be painted over.
static void InvalidateChildrenUnder(HWND h, RECT r, BOOL erase) {
    Window* w = WindowGet(h);
    if (!w || (w->style & WS_CLIPCHILDREN)) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        Window* cw = WindowGet(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT cr = {(INT)(r.left - cw->rect.left), (INT)(r.top - cw->rect.top), (INT)(r.right - cw->rect.left),
                   (INT)(r.bottom - cw->rect.top)};
        INT border, caption;
        WindowFrame(cw->style, cw->exStyle, &border, &caption);
        cr.left = (INT)(cr.left - border);
        cr.right = (INT)(cr.right - border);
        cr.top = (INT)(cr.top - border - caption);
        cr.bottom = (INT)(cr.bottom - border - caption);
        if (cr.right <= 0 || cr.bottom <= 0 || cr.left >= cw->rect.right - cw->rect.left ||
            cr.top >= cw->rect.bottom - cw->rect.top)
            continue;
        if (border || caption) cw->frameInvalid = 1;
        InvalidateRect(c, &cr, erase);
    }
}

void WindowInvalidateWhole(HWND h) {
    Window* w = WindowGet(h);
    if (!w || h == g_user.desktop) return;
    // The frame is only marked here; BeginPaint sends the WM_NCPAINT for it when the window next
    // paints.
    w->frameInvalid = 1;
    InvalidateRect(h, nullptr, TRUE);
}

void UpdateWindow(HWND h) {
    Window* w = WindowGet(h);
    // Sends WM_PAINT straight to the window procedure, so the painting is done on return. Nothing
    // is sent when no part is invalid or the window cannot be seen.
    if (w && w->invalid && WindowOnScreen(w)) SendMessage(h, WM_PAINT, 0, 0);
}

HDC BeginPaint(HWND h, PAINTSTRUCT* paint) {
    Window* w = WindowGet(h);
    if (!w || !paint) return 0;
    HDC dc = GetDC(h);
    paint->hdc = dc;
    paint->rcPaint = w->invalid ? w->invalidRect : RECT{0, 0, 0, 0};
    if (w->frameInvalid) {
        w->frameInvalid = 0;
        SendMessage(h, WM_NCPAINT, 0, 0);
        w = WindowGet(h);
        if (!w) return dc;
    }
    int erase = w->eraseNeeded;
    if (w->invalid) InvalidateChildrenUnder(h, w->invalidRect, TRUE);
    w = WindowGet(h);
    if (!w) return dc;
    w->invalid = 0;
    w->eraseNeeded = 0;
    paint->fErase = FALSE;
    if (erase) {
        // fErase tells the painter that the background is still to be erased
        paint->fErase = SendMessage(h, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
    }
    return dc;
}

void EndPaint(HWND h, const PAINTSTRUCT* paint) {
    // Only the device context is given back; the invalid marks were already cleared in BeginPaint.
    if (paint && paint->hdc) ReleaseDC(h, paint->hdc);
}

// ---- the window system's start and end -------------------------------------------

static LRESULT DesktopProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(h, message, wParam, lParam);
}

void UserStart(const Backend* backend, INT width, INT height, HINSTANCE instance) {
    UserStop();
    UserState& u = g_user;
    u.backend = backend;
    u.screenWidth = width;
    u.screenHeight = height;
    u.workArea = {0, 0, width, height};
    u.instance = instance;
    u.windowTable.resize(0x10000);
    u.nextHandle = FirstHandle;
    WNDCLASS wc = {};
    wc.lpfnWndProc = DesktopProc;
    wc.lpszClassName = "#32769";
    RegisterClass(&wc);
    HWND h = AllocateHandle();
    auto rec = std::make_unique<Window>();
    Window* w = rec.get();
    w->handle = h;
    w->cls = FindClass("#32769");
    w->cls->windows++;
    w->proc = DesktopProc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    w->rect = {0, 0, width, height};
    w->shownOnce = 1;
    u.windowTable[h] = std::move(rec);
    u.live.push_back(h);
    u.desktop = h;
    DialogClassesRegister(instance);
    INT x = 0, y = 0;
    if (backend && backend->queryCursor && backend->queryCursor(&x, &y)) u.lastCursor = {x, y};
}

int UserHostDialog(INT width, INT height, LPCSTR title) {
    UserState& u = g_user;
    if (!u.backend || !u.backend->hostWindow) return 0;
    Window* desk = WindowGet(u.desktop);
    if (!desk) return 0;
    for (HWND h : desk->children) {
        Window* w = WindowGet(h);
        if (w && !w->owner) return 0; // the program shows a window of its own already
    }
    // The back end is asked last, after all reasons to refuse, because a yes already changes the
    // window on the host.
    if (!u.backend->hostWindow(width, height, title ? title : "")) return 0;
    // Without the memory for a smaller screen the dialog stays at the top
    // left of the larger one, which the window shows from its corner.
    if (DisplayResize(width, height)) {
        // The screen size and the desktop's rectangle change together, and only when the display
        // took the new size. The result is 1 either way, as the host window is in use by then.
        u.screenWidth = width;
        u.screenHeight = height;
        desk->rect = {0, 0, width, height};
    }
    return 1;
}

int UserScreenResize(INT width, INT height) {
    UserState& u = g_user;
    Window* desk = WindowGet(u.desktop);
    if (!desk || width <= 0 || height <= 0) return 0;
    RECT old = {0, 0, u.screenWidth, u.screenHeight};
    int sized = width != u.screenWidth || height != u.screenHeight;
    if (sized) {
        if (!DisplayResize(width, height)) return 0;
        u.screenWidth = width;
        u.screenHeight = height;
        desk->rect = {0, 0, width, height};
    }
    // the primary monitor's middle, where the others were placed and now
    RECT before = u.workArea, after;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &after, 0);
    INT dx = (INT)((after.left + after.right) / 2 - (before.left + before.right) / 2);
    INT dy = (INT)((after.top + after.bottom) / 2 - (before.top + before.bottom) / 2);
    if (!sized && !dx && !dy) return 1;
    std::vector<HWND> tops = desk->children;
    for (HWND h : tops) {
        Window* w = WindowGet(h);
        if (!w) continue;
        RECT r = w->rect;
        if (r.left == old.left && r.top == old.top && r.right == old.right && r.bottom == old.bottom) {
            if (sized) MoveWindow(h, 0, 0, width, height, TRUE);
            continue;
        }
        // the others keep their place to the primary monitor's middle,
        // their top-left corner on the screen
        INT cx = (INT)(r.right - r.left), cy = (INT)(r.bottom - r.top);
        INT left = (INT)(r.left + dx), top = (INT)(r.top + dy);
        if (left + cx > width) left = (INT)(width - cx);
        if (top + cy > height) top = (INT)(height - cy);
        if (left < 0) left = 0;
        if (top < 0) top = 0;
        if (left != r.left || top != r.top) MoveWindow(h, left, top, cx, cy, TRUE);
    }
    // every window paints again: the full-screen ones drew over the others
    // as they took the new size
    InvalidateRect(0, 0, TRUE);
    InvalidateRect(u.desktop, 0, TRUE);
    return 1;
}

void UserStop() {
    UserState& u = g_user;
    // The window records are freed directly, without WM_DESTROY or WM_NCDESTROY, so no window
    // procedure runs during the shutdown. From here on WindowGet finds nothing, and pointers to
    // windows or classes kept elsewhere are invalid.
    u.windowTable.clear();
    u.live.clear();
    u.classes.clear();
    u.posted.clear();
    u.inputMessages.clear();
    u.timers.clear();
    // With no desktop, CreateWindowEx and SetTimer return 0 until UserStart has run again.
    u.desktop = 0;
    u.nextHandle = 0;
    u.quitPending = 0;
    u.quitCode = 0;
    u.timerSerial = 0;
    u.nextFreeTimerId = 1;
    u.focus = u.active = u.lastActive = u.capture = 0;
    u.appActive = 0;
    u.cursor = 0;
    u.cursorCount = 0;
    u.lastCursor = {0, 0};
    memset(u.keyState, 0, sizeof u.keyState);
    u.lastClickTime = 0;
    u.lastClickButton = -1;
    u.lastClickWindow = 0;
    u.backend = nullptr;
}
