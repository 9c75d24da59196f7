// The message queue: posting and sending, fetching in the fixed order
// (posted messages, the quit message, input, WM_PAINT, WM_TIMER), key
// translation, dispatching and the default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/user/user_internal.h"

int MessageMatches(const MSG* msg, HWND filter, UINT first, UINT last) {
    if (filter && msg->hwnd != filter && !IsChild(filter, msg->hwnd)) return 0;
    if ((first || last) && (msg->message < first || msg->message > last)) return 0;
    return 1;
}

void QueueDropWindow(HWND window) {
    UserState& u = User();
    auto gone = [window](const MSG& m) { return m.hwnd == window; };
    u.posted.erase(std::remove_if(u.posted.begin(), u.posted.end(), gone), u.posted.end());
    u.inputMessages.erase(std::remove_if(u.inputMessages.begin(), u.inputMessages.end(), gone), u.inputMessages.end());
}

static void CurrentPoint(POINT* pt) { GetCursorPos(pt); }

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowGet(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // a message without window goes to the program's queue as it is
    if (window && !WindowGet(window)) return FALSE;
    UserState& u = User();
    if (u.posted.size() >= 4096) return FALSE; // the queue is full
    MSG m = {};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    CurrentPoint(&m.pt);
    u.posted.push_back(m);
    return TRUE;
}

void PostQuitMessage(INT exitCode) {
    UserState& u = User();
    u.quitPending = 1;
    u.quitCode = exitCode;
}

// One attempt at a message, in the fixed order. Sent messages (activation
// from input, say) may run while it looks.
static int Fetch(MSG* msg, HWND filter, UINT first, UINT last, int remove) {
    UserState& u = User();
    for (int round = 0; round < 100000; round++) {
        // 1. posted messages
        for (auto it = u.posted.begin(); it != u.posted.end(); ++it) {
            if (!MessageMatches(&*it, filter, first, last)) continue;
            *msg = *it;
            if (remove) u.posted.erase(it);
            return 1;
        }
        // 2. the quit message, whatever the filter
        if (u.quitPending) {
            memset(msg, 0, sizeof *msg);
            msg->message = WM_QUIT;
            msg->wParam = (WPARAM)u.quitCode;
            msg->time = GetTickCount();
            CurrentPoint(&msg->pt);
            if (remove) u.quitPending = 0;
            return 1;
        }
        // 3. input, one event at a time, so that the key state and the
        // focus are those of the moment the message is fetched
        for (auto it = u.inputMessages.begin(); it != u.inputMessages.end(); ++it) {
            if (!MessageMatches(&*it, filter, first, last)) continue;
            *msg = *it;
            if (remove) u.inputMessages.erase(it);
            return 1;
        }
        // converting may post (INPUT_CLOSE) or send: look again from the start
        if (!InputConvertOne()) break;
    }
    // 4. WM_PAINT for a window that needs it
    if (!first && !last ? 1 : (WM_PAINT >= first && WM_PAINT <= last)) {
        for (HWND h : WindowAll()) {
            Window* w = WindowGet(h);
            if (!w || !w->invalid || !WindowOnScreen(w)) continue;
            if (filter && h != filter && !IsChild(filter, h)) continue;
            memset(msg, 0, sizeof *msg);
            msg->hwnd = h;
            msg->message = WM_PAINT;
            msg->time = GetTickCount();
            CurrentPoint(&msg->pt);
            return 1;
        }
    }
    // 5. timers
    if (TimersTake(msg, filter, first, last, remove)) {
        CurrentPoint(&msg->pt);
        return 1;
    }
    return 0;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT flags) {
    MSG local;
    if (!msg) msg = &local;
    if (!User().desktop) return FALSE;
    return Fetch(msg, window, first, last, (flags & PM_REMOVE) ? 1 : 0) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    MSG local;
    if (!msg) msg = &local;
    UserState& u = User();
    for (;;) {
        if (!u.desktop || !u.backend) {
            memset(msg, 0, sizeof *msg);
            msg->message = WM_QUIT;
            return FALSE;
        }
        if (Fetch(msg, window, first, last, 1)) return msg->message == WM_QUIT ? FALSE : TRUE;
        if (u.backend->present) u.backend->present();
        DWORD due = 0;
        int hasDeadline = TimersNextDue(window, first, last, &due);
        if (!u.backend->wait || !u.backend->wait(due, hasDeadline)) {
            // Nothing can ever happen again (a headless run whose script and
            // timers are spent): the run is over, as if the quit message came.
            memset(msg, 0, sizeof *msg);
            msg->message = WM_QUIT;
            msg->time = GetTickCount();
            return FALSE;
        }
    }
}

// ---- key translation ---------------------------------------------------------------

static int Down(BYTE vk) { return (User().keyState[vk] & 0x80) != 0; }

// The character a key gives on a US keyboard, or 0.
static int KeyCharacter(WORD vk) {
    int shift = Down(VK_SHIFT);
    int caps = (User().keyState[VK_CAPITAL] & 1) != 0;
    int ctrl = Down(VK_CONTROL);
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        return (shift != caps) ? vk : vk + 32;
    }
    if (ctrl) return 0;
    if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
    }
}

// The character of a key as a message: WM_SYSCHAR with Alt, else WM_CHAR.
// Where the back end gives the typed text (textInput), the characters of
// text come from it (INPUT_CHAR, in the person's layout); here only the
// keys that type no text (Return, Backspace, Tab, Escape, Ctrl+letter) and
// Alt+key make one.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    int c = KeyCharacter(msg->wParam);
    if (!c) return FALSE;
    UserState& u = User();
    if (u.backend && u.backend->textInput && msg->message == WM_KEYDOWN && c >= ' ') return FALSE;
    MSG m = *msg;
    m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    m.wParam = (WPARAM)c;
    // the character comes right after its key, ahead of later posted messages
    u.posted.push_front(m);
    return TRUE;
}

LONG DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        TimerRecord* t = TimerByToken(msg->lParam);
        if (!t) return 0;
        TIMERPROC proc = t->proc;
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    LONG result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // a procedure that did not paint must not get WM_PAINT for ever
        Window* w = WindowGet(msg->hwnd);
        if (w && w->invalid) {
            PAINTSTRUCT ps;
            BeginPaint(msg->hwnd, &ps);
            EndPaint(msg->hwnd, &ps);
        }
    }
    return result;
}

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(window, message, wParam, lParam);
}

// ---- the default window procedure ------------------------------------------------

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowGet(window);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: {
        CREATESTRUCT* cs = (CREATESTRUCT*)FarPointerGet(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return 1;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
        // a greyed Close item of the system menu keeps the window open
        if ((wParam & 0xFFF0) == SC_CLOSE && SystemMenuCloseEnabled(window)) SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window
        if (wParam == VK_F4 && (lParam & (1L << 29))) {
            HWND top = WindowTopLevel(window);
            if (top) SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_NCACTIVATE:
        w->captionActive = wParam ? 1 : 0;
        NonClientPaint(window);
        return 1;
    case WM_NCPAINT: NonClientPaint(window); return 0;
    case WM_NCHITTEST: return NonClientHitTest(window, (INT)(int16_t)LOWORD(lParam), (INT)(int16_t)HIWORD(lParam));
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != window && !IsChild(window, focus)) SetFocus(window);
        }
        return 0;
    case WM_SETCURSOR: {
        // a child's parent decides first; then the class cursor
        if ((w->style & WS_CHILD) && w->parent) {
            if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return 1;
            w = WindowGet(window);
            if (!w) return 0;
        }
        if (LOWORD(lParam) == 1 && w->cls && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return 1;
        }
        // over a frame or a caption the pointer is the arrow, whatever the class
        if ((INT)(int16_t)LOWORD(lParam) > HTCLIENT || (LOWORD(lParam) == HTNOWHERE && !(w->style & WS_CHILD))) {
            SetCursor(LoadCursor(0, IDC_ARROW));
            return 1;
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        if (!w->cls || !w->cls->background) return 0;
        HBRUSH brush = w->cls->background;
        RECT client;
        GetClientRect(window, &client);
        HDC dc = (HDC)wParam;
        if (dc) {
            FillRect(dc, &client, brush);
        } else {
            dc = GetDC(window);
            FillRect(dc, &client, brush);
            ReleaseDC(window, dc);
        }
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        const char* text = (const char*)FarPointerGet(lParam);
        w->text = text ? text : "";
        if ((w->style & WS_CAPTION) == WS_CAPTION) NonClientPaint(window); // the caption shows the text
        return 1;
    }
    case WM_GETTEXT: {
        char* buffer = (char*)FarPointerGet(lParam);
        INT capacity = (INT)wParam;
        if (!buffer || capacity <= 0) return 0;
        size_t n = std::min(w->text.size(), (size_t)(capacity - 1));
        memcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    default: return 0;
    }
}
