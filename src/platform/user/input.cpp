// Input: the cursor, capture, keyboard focus, activation and the key state,
// and the turning of the back end's input events into messages. Mouse input
// goes to the capture window, else to the top-most visible window under the
// pointer (a disabled one swallows it), over a top-level window's frame or
// caption as the non-client messages (WM_NCLBUTTONDOWN and the others); keys
// go to the focus window, else to the active window, as
// WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held.
#include <cstdlib>
#include <cstring>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/platform.h"
#include "platform/user/user_internal.h"

static const DWORD DoubleClickTime = 500; // ms
static const INT DoubleClickDistance = 4; // pixels, either axis

void GetCursorPos(POINT* point) {
    if (!point) return;
    UserState& u = User();
    INT x, y;
    if (u.backend && u.backend->queryCursor && u.backend->queryCursor(&x, &y)) {
        point->x = x;
        point->y = y;
        return;
    }
    *point = u.lastCursor;
}

void SetCursorPos(INT x, INT y) {
    UserState& u = User();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x >= u.screenWidth) x = (INT)(u.screenWidth - 1);
    if (y >= u.screenHeight) y = (INT)(u.screenHeight - 1);
    // the windowing system may refuse the move; then the pointer stays
    if (u.backend && u.backend->warpCursor && u.backend->warpCursor(x, y)) {
        INT qx, qy;
        if (!(u.backend->queryCursor && u.backend->queryCursor(&qx, &qy))) u.lastCursor = {x, y};
    }
}

// The system's one pointer shape, the arrow; its handle is its number.
enum : HCURSOR { CursorArrow = 32512 };

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance != 0 || !IS_INTRESOURCE(name)) return 0; // the program has no cursors of its own
    return (WORD)(uintptr_t)name == CursorArrow ? (HCURSOR)CursorArrow : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    UserState& u = User();
    HCURSOR old = u.cursor;
    u.cursor = cursor;
    // the back end shows the pointer while there is a cursor, and hides it without
    if ((old != 0) != (cursor != 0) && u.backend && u.backend->showPointer) u.backend->showPointer(cursor != 0);
    return old;
}

INT ShowCursor(BOOL show) {
    UserState& u = User();
    u.cursorCount = (INT)(u.cursorCount + (show ? 1 : -1));
    return u.cursorCount;
}

HWND SetCapture(HWND window) {
    UserState& u = User();
    HWND old = u.capture;
    u.capture = WindowGet(window) ? window : 0;
    return old;
}

void ReleaseCapture() { User().capture = 0; }

HWND GetCapture() { return User().capture; }

HWND GetFocus() { return User().focus; }

HWND GetActiveWindow() { return User().active; }

HWND SetFocus(HWND window) {
    UserState& u = User();
    HWND old = u.focus;
    if (window && !WindowGet(window)) return 0;
    if (window == old) return old;
    if (window) {
        // focus inside a window that is not active activates it first
        HWND top = WindowTopLevel(window);
        if (top != u.active) {
            ActivateWindow(top, 0);
            if (u.focus == window) return old;
            if (!WindowGet(window)) return 0;
        }
    }
    old = u.focus;
    u.focus = 0;
    if (old && WindowGet(old)) SendMessage(old, WM_KILLFOCUS, window, 0);
    if (window && WindowGet(window)) {
        u.focus = window;
        SendMessage(window, WM_SETFOCUS, old, 0);
        // a dialog keeps track of its focused control and its default button
        if (u.focus == window) DialogFocusChanged(window);
    }
    return old;
}

static void SendToTopLevels(UINT message, WPARAM wParam, LPARAM lParam) {
    UserState& u = User();
    Window* desk = WindowGet(u.desktop);
    if (!desk) return;
    std::vector<HWND> tops = desk->children;
    for (HWND h : tops)
        if (WindowGet(h)) SendMessage(h, message, wParam, lParam);
}

int ActivateWindow(HWND window, int clicked) {
    UserState& u = User();
    Window* w = WindowGet(window);
    if (window && (!w || (w->style & WS_CHILD))) return 0;
    HWND old = u.active;
    if (window == old) {
        if (w) {
            // already active: only the z-order
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        return 1;
    }
    if (old && WindowGet(old)) {
        // a window that answers 0 keeps the activation
        if (SendMessage(old, WM_NCACTIVATE, FALSE, 0) == 0 && WindowGet(old)) return 0;
        if (WindowGet(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(window, 0));
    }
    u.active = 0;
    if (!window || !WindowGet(window)) {
        if (u.focus) SetFocus(0);
        return 1;
    }
    int appWasActive = u.appActive;
    u.appActive = 1;
    u.active = window;
    if (!appWasActive) SendToTopLevels(WM_ACTIVATEAPP, TRUE, 0);
    if (!WindowGet(window)) return 1;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(window, WM_NCACTIVATE, TRUE, 0);
    if (WindowGet(window)) SendMessage(window, WM_ACTIVATE, clicked ? WA_CLICKACTIVE : WA_ACTIVE, MAKELPARAM(old, 0));
    // the focus stays only inside the active window
    if (u.focus && WindowTopLevel(u.focus) != u.active) SetFocus(0);
    return 1;
}

HWND SetActiveWindow(HWND window) {
    HWND old = User().active;
    Window* w = WindowGet(window);
    if (!w || (w->style & WS_CHILD) || window == User().desktop) return 0;
    ActivateWindow(window, 0);
    return old;
}

void AppActivate(int on) {
    UserState& u = User();
    if (on) {
        if (u.appActive && u.active) return;
        HWND target = WindowGet(u.lastActive) ? u.lastActive : 0;
        if (!target) {
            Window* desk = WindowGet(u.desktop);
            if (desk) {
                for (HWND h : desk->children) {
                    Window* w = WindowGet(h);
                    if (w && WindowOnScreen(w) && !(w->style & WS_DISABLED)) {
                        target = h;
                        break;
                    }
                }
            }
        }
        if (!target) return;
        u.appActive = 0;
        ActivateWindow(target, 0);
        return;
    }
    if (!u.appActive && !u.active) return;
    HWND old = u.active;
    if (old && WindowGet(old)) {
        if (SendMessage(old, WM_NCACTIVATE, FALSE, 0) == 0 && WindowGet(old)) return; // stays active
        if (WindowGet(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    u.lastActive = old;
    u.active = 0;
    u.appActive = 0;
    SendToTopLevels(WM_ACTIVATEAPP, FALSE, 0);
    if (u.focus) {
        HWND f = u.focus;
        u.focus = 0;
        if (WindowGet(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
}

void InputWindowGone(HWND window) {
    UserState& u = User();
    auto inside = [window](HWND h) { return h && (h == window || IsChild(window, h)); };
    if (inside(u.capture)) u.capture = 0;
    if (inside(u.focus)) {
        HWND f = u.focus;
        u.focus = 0;
        if (WindowGet(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
    if (u.lastActive == window) u.lastActive = 0;
    if (u.active == window) {
        // the activation passes to the owner, else to the next window shown
        Window* w = WindowGet(window);
        u.active = 0;
        HWND next = 0;
        if (w && w->owner) {
            Window* o = WindowGet(w->owner);
            if (o && WindowOnScreen(o) && !(o->style & WS_DISABLED)) next = w->owner;
        }
        if (!next) {
            Window* desk = WindowGet(u.desktop);
            if (desk) {
                for (HWND h : desk->children) {
                    Window* o = WindowGet(h);
                    if (h != window && o && !o->destroying && WindowOnScreen(o) && !(o->style & WS_DISABLED)) {
                        next = h;
                        break;
                    }
                }
            }
        }
        if (next && u.appActive) ActivateWindow(next, 0);
    }
}

UINT GetDoubleClickTime() { return (UINT)DoubleClickTime; }

INT GetKeyState(INT virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    BYTE s = User().keyState[virtualKey];
    return (INT)(((s & 0x80) ? 0xFF80 : 0) | (s & 1));
}

// ---- input events into messages ----------------------------------------------------

static WPARAM MouseKeys() {
    UserState& u = User();
    WPARAM k = 0;
    if (u.keyState[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (u.keyState[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (u.keyState[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (u.keyState[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (u.keyState[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

static int Contains(const RECT& r, INT x, INT y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The window under a screen point: the top-most visible top-level window,
// then its visible children down to the deepest; a disabled child leaves
// the input to its parent, and a child that answers WM_NCHITTEST with
// HTTRANSPARENT (a group box) to the siblings below it. 0 when a disabled
// top-level window is hit.
static HWND WindowUnder(INT x, INT y) {
    UserState& u = User();
    Window* desk = WindowGet(u.desktop);
    if (!desk) return 0;
    HWND hit = u.desktop;
    const std::vector<HWND>* list = &desk->children;
    for (;;) {
        HWND found = 0;
        for (HWND h : *list) {
            Window* w = WindowGet(h);
            if (!w || !(w->style & WS_VISIBLE)) continue;
            RECT r;
            GetWindowRect(h, &r);
            if (!Contains(r, x, y)) continue;
            if ((w->style & WS_CHILD) && !(w->style & WS_DISABLED) &&
                SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTTRANSPARENT)
                continue;
            found = h;
            break;
        }
        if (!found) return hit;
        Window* w = WindowGet(found);
        if (w->style & WS_DISABLED) return (w->style & WS_CHILD) ? hit : 0;
        hit = found;
        list = &w->children;
    }
}

// The top-most visible top-level window under a screen point, disabled or
// not; 0 for none.
static HWND TopLevelUnder(INT x, INT y) {
    Window* desk = WindowGet(User().desktop);
    if (!desk) return 0;
    for (HWND h : desk->children) {
        Window* w = WindowGet(h);
        RECT r;
        if (!w || !(w->style & WS_VISIBLE)) continue;
        GetWindowRect(h, &r);
        if (Contains(r, x, y)) return h;
    }
    return 0;
}

static void QueueInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam, const InputEvent& e) {
    MSG m = {};
    m.hwnd = target;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = e.time;
    GetCursorPos(&m.pt);
    User().inputMessages.push_back(m);
}

// Where a screen point falls in the window the mouse input goes to: only a
// top-level window without the capture has a frame and caption of its own
// to hit (HTCAPTION, HTSYSMENU, HTNOWHERE on its border); children, the
// desktop and the capture window take the input as client messages.
static LRESULT HitOf(HWND target, INT x, INT y) {
    UserState& u = User();
    Window* w = WindowGet(target);
    if (u.capture || !w || target == u.desktop || (w->style & WS_CHILD)) return HTCLIENT;
    INT border, caption;
    WindowFrame(w->style, w->exStyle, &border, &caption);
    if (!border && !caption) return HTCLIENT;
    LRESULT hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    return hit == HTTRANSPARENT ? HTCLIENT : hit;
}

static void MouseInput(const InputEvent& e) {
    UserState& u = User();
    u.lastCursor = {e.x, e.y};
    UINT base = 0; // the button's WM_xBUTTONDOWN
    BYTE vk = 0;
    if (e.kind != INPUT_MOUSEMOVE) {
        base = e.button == 1 ? WM_MBUTTONDOWN : e.button == 2 ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        vk = e.button == 1 ? VK_MBUTTON : e.button == 2 ? VK_RBUTTON : VK_LBUTTON;
        if (e.kind == INPUT_BUTTONDOWN)
            u.keyState[vk] = (BYTE)((u.keyState[vk] ^ 1) | 0x80);
        else
            u.keyState[vk] &= (BYTE)~0x80;
    }
    HWND target = u.capture;
    if (!target) target = WindowUnder(e.x, e.y);
    if (!target) {
        // a disabled window swallows the input, but still says what the
        // pointer shows over it
        HWND disabled = TopLevelUnder(e.x, e.y);
        UINT what = e.kind == INPUT_MOUSEMOVE    ? (UINT)WM_MOUSEMOVE
                    : e.kind == INPUT_BUTTONDOWN ? base
                                                 : (UINT)(base + 1);
        if (disabled) SendMessage(disabled, WM_SETCURSOR, disabled, MAKELPARAM(HTERROR, what));
        return;
    }
    UINT message = WM_MOUSEMOVE;
    LRESULT hit = HitOf(target, e.x, e.y);
    if (e.kind == INPUT_BUTTONDOWN) {
        message = base;
        Window* w = WindowGet(target);
        if (!u.capture && w && target != u.desktop) {
            HWND top = WindowTopLevel(target);
            if (top && top != u.active) ActivateWindow(top, 1);
        }
        w = WindowGet(target);
        if (!w) return;
        // the frame and the caption take double clicks whatever the class
        int takesDouble = hit != HTCLIENT || (w->cls && (w->cls->style & CS_DBLCLKS));
        int isDouble = takesDouble && u.lastClickButton == e.button && u.lastClickWindow == target &&
                       (DWORD)(e.time - u.lastClickTime) <= DoubleClickTime &&
                       std::abs(e.x - u.lastClickPos.x) <= DoubleClickDistance &&
                       std::abs(e.y - u.lastClickPos.y) <= DoubleClickDistance;
        if (isDouble) {
            message = base + 2; // WM_xBUTTONDBLCLK
            u.lastClickButton = -1;
        } else {
            u.lastClickButton = e.button;
            u.lastClickWindow = target;
            u.lastClickTime = e.time;
            u.lastClickPos = {e.x, e.y};
        }
    } else if (e.kind == INPUT_BUTTONUP) {
        message = base + 1;
    }
    if (!u.capture && WindowGet(target)) {
        // HTCLIENT over the frame and caption too: the class cursor shows there
        SendMessage(target, WM_SETCURSOR, target, MAKELPARAM(1, message));
        if (!WindowGet(target)) return;
    }
    if (hit != HTCLIENT) {
        QueueInput(target, (UINT)(message - 0x160), (WPARAM)hit, MAKELPARAM(e.x, e.y), e); // WM_NC*
        return;
    }
    POINT p = {e.x, e.y};
    ScreenToClient(target, &p);
    QueueInput(target, message, MouseKeys(), MAKELPARAM(p.x, p.y), e);
}

static void KeyInput(const InputEvent& e) {
    UserState& u = User();
    BYTE vk = (BYTE)e.vk;
    int down = e.kind == INPUT_KEYDOWN;
    int wasDown = (u.keyState[vk] & 0x80) != 0;
    if (down)
        u.keyState[vk] = (BYTE)((wasDown ? u.keyState[vk] : (u.keyState[vk] ^ 1)) | 0x80);
    else
        u.keyState[vk] &= (BYTE)~0x80;
    int alt = (u.keyState[VK_MENU] & 0x80) != 0 || (!down && vk == VK_MENU);
    HWND target = u.focus ? u.focus : u.active;
    if (!target || !WindowGet(target)) return;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (alt || vk == VK_F10) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    DWORD lp = 1 | ((DWORD)(e.scan & 0xFF) << 16);
    if (alt) lp |= 1UL << 29;
    if (down && wasDown) lp |= 1UL << 30;
    if (!down) lp |= 3UL << 30;
    if (down) {
        u.keyTarget = target;
        u.keyLParam = (LPARAM)lp;
    }
    QueueInput(target, message, e.vk, (LPARAM)lp, e);
}

// A character from the layout and input method: WM_CHAR to the window its
// key went down in (so that a key that opened a dialog does not type into
// it), with the key's lParam. The character is its Windows-1252 code; one
// that the code page lacks comes as its Unicode value, above 0xFF, for the
// edit box to refuse with a beep.
static void CharInput(const InputEvent& e) {
    UserState& u = User();
    if (!u.backend || !u.backend->textInput || e.character < 0x20 || e.character == 0x7F) return;
    HWND target = u.keyTarget && WindowGet(u.keyTarget) ? u.keyTarget : u.focus ? u.focus : u.active;
    if (!target || !WindowGet(target)) return;
    int code = PlatformAnsiOfUnicode(e.character);
    QueueInput(target, WM_CHAR, code >= 0 ? (WPARAM)code : (WPARAM)e.character, u.keyLParam, e);
}

// A signal closes the top windows (WM_CLOSE); the windowing system's close
// request gives them their system menu's Close (SC_CLOSE), as a close
// button would, so that a window that refuses it stays.
static void CloseInput(UINT message, WPARAM wParam) {
    UserState& u = User();
    Window* desk = WindowGet(u.desktop);
    if (!desk) return;
    std::vector<HWND> tops = desk->children;
    for (HWND h : tops) {
        Window* w = WindowGet(h);
        if (w && !w->owner) PostMessage(h, message, wParam, 0);
    }
}

int InputConvertOne() {
    UserState& u = User();
    if (!u.backend || !u.backend->pollInput) return 0;
    InputEvent e;
    memset(&e, 0, sizeof e);
    if (!u.backend->pollInput(&e)) return 0;
    switch (e.kind) {
    case INPUT_MOUSEMOVE:
    case INPUT_BUTTONDOWN:
    case INPUT_BUTTONUP: MouseInput(e); break;
    case INPUT_KEYDOWN:
    case INPUT_KEYUP: KeyInput(e); break;
    case INPUT_ACTIVATE: AppActivate(1); break;
    case INPUT_DEACTIVATE: AppActivate(0); break;
    case INPUT_CLOSE: CloseInput(WM_CLOSE, 0); break;
    case INPUT_CLOSEREQUEST: CloseInput(WM_SYSCOMMAND, SC_CLOSE); break;
    case INPUT_RESIZE: UserScreenResize(e.x, e.y); break;
    case INPUT_CHAR: CharInput(e); break;
    default: break;
    }
    return 1;
}
