// The system menu: each window's Move and Close items, of which the program
// may grey Close (the password prompt does, so that the only way out is the
// password), and the menu itself, which a dialog opens below the
// system-menu box of its caption (a press on the box, or Alt+Space).
//
// What the menu holds decides what SC_CLOSE (Alt+F4, the Close item) does.
// A window's menu handle is the window's own handle, valid once
// GetSystemMenu(window, FALSE) has made the menu the window's own.
//
// The open menu is a popup of its own class ("#32768"), owned by the window
// and shown without the activation, that holds the capture while its loop
// runs: the loop takes the keys itself, gives the popup the mouse and lets
// every other message (paint, timers, posted messages) go on as usual. Up
// and Down move the highlight over the items that are not greyed, Enter or
// an item's letter (alone or with Alt) chooses, Escape or Alt pressed and
// let go alone closes; a click on an item chooses it, a click outside
// closes the menu, and a second press on the box within the double-click
// time is SC_CLOSE. Move is always greyed: the dialogs here are not moved.
// Choosing an item that is not greyed sends its WM_SYSCOMMAND to the window
// once the menu has gone; a greyed item does nothing.
#include "platform/dialogs/dialogs_internal.h"
#include "platform/platform.h"
#include "platform/user/user_internal.h"

// The items, in menu order: the command, the text with its "&" letter, and
// the key that does the same, shown at the right ("" for none).
struct SystemMenuItem {
    UINT command;
    LPCSTR text;
    LPCSTR accelerator;
};
static const SystemMenuItem MenuItems[] = {
    {SC_MOVE, "&Move", ""},
    {SC_CLOSE, "&Close", "Alt+F4"},
};
enum : INT { MenuItemCount = (INT)(sizeof MenuItems / sizeof MenuItems[0]) };

HMENU GetSystemMenu(HWND window, BOOL revert) {
    Window* w = WindowGet(window);
    if (!w || window == GetDesktopWindow()) return 0;
    if (revert) {
        // back to the standard menu, every item enabled
        w->systemMenuCopy = 0;
        w->closeState = 0;
        return 0;
    }
    w->systemMenuCopy = 1;
    return (HMENU)window;
}

INT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Window* w = WindowGet((HWND)menu);
    if (!w || !w->systemMenuCopy) return -1;
    UINT command = item;
    if (flags & MF_BYPOSITION) {
        if (item >= (UINT)MenuItemCount) return -1;
        command = MenuItems[item].command;
    }
    UINT state = flags & (MF_GRAYED | MF_DISABLED);
    switch (command) {
    case SC_MOVE: return 0; // the dialogs cannot be moved; the item stays as it is
    case SC_CLOSE: {
        UINT previous = w->closeState;
        w->closeState = state;
        return (INT)previous;
    }
    default: return -1;
    }
}

int SystemMenuCloseEnabled(HWND window) {
    Window* w = WindowGet(window);
    return w && !(w->closeState & (MF_GRAYED | MF_DISABLED));
}

// ---- the open menu --------------------------------------------------------------------

// The sizes of the menu at the display's DPI, measured in the system font:
// a white box with a black border, one row per item, and the shadow along
// its right and bottom (the window is the box and the shadow).
struct MenuLayout {
    INT line;      // the border's width
    INT shadow;    // the shadow's width, and how far it is set off
    INT rowHeight; // one item
    INT margin;    // between the border and an item's text, at either side
    INT boxWidth;  // the box with its border
    INT boxHeight;
};

// Measured once as a menu opens (SystemMenuTrack), which keeps the result.
static MenuLayout Measure() {
    MenuLayout m = {};
    INT dpi = PlatformDpi();
    m.line = LookLine();
    m.shadow = (INT)(2 * m.line);
    m.margin = MulDiv(10, dpi, 96);
    HDC dc = GetDC(0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm = {};
    GetTextMetrics(dc, &tm);
    INT nameWidth = 0, keyWidth = 0;
    for (const SystemMenuItem& item : MenuItems) {
        RECT r = {0, 0, 0, 0};
        DrawText(dc, item.text, -1, &r, DT_SINGLELINE | DT_CALCRECT);
        if (r.right > nameWidth) nameWidth = r.right;
        r = {0, 0, 0, 0};
        if (item.accelerator[0]) DrawText(dc, item.accelerator, -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        if (r.right > keyWidth) keyWidth = r.right;
    }
    ReleaseDC(0, dc);
    // the keys stand three average letters right of the longest name
    INT gap = (INT)(3 * (tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : MulDiv(7, dpi, 96)));
    m.rowHeight = (INT)(tm.tmHeight + MulDiv(4, dpi, 96));
    m.boxWidth = (INT)(2 * (m.line + m.margin) + nameWidth + (keyWidth ? gap + keyWidth : 0));
    m.boxHeight = (INT)(2 * m.line + MenuItemCount * m.rowHeight);
    return m;
}

// The one menu that is open, from SystemMenuTrack's start to its end.
struct OpenMenu {
    HWND owner = 0;          // the window whose menu it is
    HWND popup = 0;          // the "#32768" window that shows it
    INT highlight = -1;      // the highlighted item, -1 for none
    int done = 0;            // the loop is to end
    UINT chosen = 0;         // the command chosen (0: none)
    DWORD openedAt = 0;      // GetTickCount() when it opened
    int openedByMouse = 0;   // a press on the box opened it
    int altTapped = 0;       // Alt went down while open, and no other key since
    RECT box = {0, 0, 0, 0}; // the owner's system-menu box, screen coordinates
    MenuLayout layout = {};  // its sizes, measured as it opened
};
static OpenMenu g_menu;

// Item `item` of owner's menu is greyed: Move always, Close when the
// program greyed it (EnableMenuItem); 1 for an index that is no item.
static int Greyed(HWND owner, INT item) {
    if (item < 0 || item >= MenuItemCount) return 1;
    if (MenuItems[item].command == SC_MOVE) return 1;
    return !SystemMenuCloseEnabled(owner);
}

// The item under a client point of the popup, -1 when none is.
static INT ItemAt(const MenuLayout& m, INT x, INT y) {
    if (x < m.line || x >= m.boxWidth - m.line || y < m.line || y >= m.boxHeight - m.line) return -1;
    INT item = (INT)((y - m.line) / m.rowHeight);
    return item < MenuItemCount ? item : -1;
}

// The whole menu, into the popup's client area. The two corners that the
// set-off shadow leaves out keep what is under the popup.
static void PaintMenu(HDC dc) {
    const MenuLayout& m = g_menu.layout;
    RECT box = {0, 0, m.boxWidth, m.boxHeight};
    LookFill(dc, &box, LookWhite);
    LookFrame(dc, &box, LookBlack);
    RECT right = {m.boxWidth, m.shadow, (INT)(m.boxWidth + m.shadow), (INT)(m.boxHeight + m.shadow)};
    RECT bottom = {m.shadow, m.boxHeight, m.boxWidth, (INT)(m.boxHeight + m.shadow)};
    LookFill(dc, &right, LookShadow);
    LookFill(dc, &bottom, LookShadow);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    INT oldMode = SetBkMode(dc, TRANSPARENT);
    for (INT i = 0; i < MenuItemCount; i++) {
        RECT row = {m.line, (INT)(m.line + i * m.rowHeight), (INT)(m.boxWidth - m.line),
                    (INT)(m.line + (i + 1) * m.rowHeight)};
        int lit = i == g_menu.highlight;
        if (lit) LookFill(dc, &row, LookHighlight);
        SetTextColor(dc, Greyed(g_menu.owner, i) ? LookShadow : lit ? LookWhite : LookBlack);
        RECT text = {(INT)(row.left + m.margin), row.top, (INT)(row.right - m.margin), row.bottom};
        DrawText(dc, MenuItems[i].text, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (MenuItems[i].accelerator[0])
            DrawText(dc, MenuItems[i].accelerator, -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (oldMode) SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
}

static void SetHighlight(INT item) {
    if (item == g_menu.highlight) return;
    g_menu.highlight = item;
    if (!g_menu.popup) return;
    InvalidateRect(g_menu.popup, nullptr, FALSE);
    UpdateWindow(g_menu.popup);
}

// The item after (step 1) or before (step -1) the highlighted one that is
// not greyed, going round; the highlight stays when there is none.
static void StepHighlight(INT step) {
    INT from = g_menu.highlight;
    for (INT k = 1; k <= MenuItemCount; k++) {
        INT i = from < 0 ? (step > 0 ? k - 1 : MenuItemCount - k)
                         : (INT)(((from + step * k) % MenuItemCount + MenuItemCount) % MenuItemCount);
        if (!Greyed(g_menu.owner, i)) {
            SetHighlight(i);
            return;
        }
    }
}

// Choose an item: one that is not greyed ends the menu with its command; a
// greyed one does nothing and the menu stays open.
static void Choose(INT item) {
    if (item < 0 || Greyed(g_menu.owner, item)) return;
    g_menu.chosen = MenuItems[item].command;
    g_menu.done = 1;
}

static int InBox(INT x, INT y) {
    const RECT& b = g_menu.box;
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

// The left button went down at a client point of the popup (which holds the
// capture, so the point may lie outside it).
static void Press(HWND popup, INT x, INT y) {
    INT item = ItemAt(g_menu.layout, x, y);
    if (item >= 0) {
        if (!Greyed(g_menu.owner, item)) SetHighlight(item);
        return;
    }
    POINT p = {x, y};
    ClientToScreen(popup, &p);
    if (InBox(p.x, p.y) && g_menu.openedByMouse && GetTickCount() - g_menu.openedAt <= GetDoubleClickTime()) {
        // the second press of a double click on the box: Close, unless greyed
        if (SystemMenuCloseEnabled(g_menu.owner)) g_menu.chosen = SC_CLOSE;
        g_menu.done = 1;
        return;
    }
    // on the box again, or anywhere else: the menu closes, the press is used up
    g_menu.done = 1;
}

static LRESULT SystemMenuProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
    INT x = (INT)(int16_t)LOWORD(lParam), y = (INT)(int16_t)HIWORD(lParam);
    switch (message) {
    case WM_ERASEBKGND: return 1; // the paint covers all but the shadow's corners
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(popup, &ps);
        if (popup == g_menu.popup) PaintMenu(dc);
        EndPaint(popup, &ps);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (popup != g_menu.popup) return 0;
        // over an item that is not greyed the highlight follows the pointer;
        // over a greyed one there is none; outside the menu it stays
        INT item = ItemAt(g_menu.layout, x, y);
        if (item >= 0) SetHighlight(Greyed(g_menu.owner, item) ? -1 : item);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (popup == g_menu.popup) Press(popup, x, y);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // the other buttons choose nothing, but outside the menu they close it
        if (popup == g_menu.popup && ItemAt(g_menu.layout, x, y) < 0) g_menu.done = 1;
        return 0;
    case WM_LBUTTONUP:
        // let go on an item chooses it (a press on the box dragged down to
        // it, or a click on it); elsewhere the menu stays open
        if (popup == g_menu.popup) Choose(ItemAt(g_menu.layout, x, y));
        return 0;
    default: return DefWindowProc(popup, message, wParam, lParam);
    }
}

int SystemMenuClassRegister(HINSTANCE instance) {
    g_menu = OpenMenu{};
    WNDCLASS wc = {};
    wc.style = CS_SAVEBITS; // what the menu covers comes back as it closes
    wc.lpfnWndProc = SystemMenuProc;
    wc.hInstance = instance;
    wc.lpszClassName = SystemMenuClassName;
    return RegisterClass(&wc) ? 1 : 0;
}

// A key while the menu is open: the loop hands it every key message (whose
// window is the focused control or the owner), and none goes further.
static void MenuKey(MSG* msg) {
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (msg->wParam == VK_MENU) {
            // a fresh press of Alt (not the Alt still held from Alt+Space)
            // closes the menu when it comes up alone; Alt+letter chooses
            if (!(msg->lParam & (1L << 30))) g_menu.altTapped = 1;
            return;
        }
        g_menu.altTapped = 0;
        switch (msg->wParam) {
        case VK_UP: StepHighlight(-1); return;
        case VK_DOWN: StepHighlight(1); return;
        case VK_RETURN: Choose(g_menu.highlight); return;
        case VK_ESCAPE: g_menu.done = 1; return;
        case VK_F4:
            // the key the menu shows beside Close does what Close does
            if (msg->lParam & (1L << 29)) {
                for (INT i = 0; i < MenuItemCount; i++)
                    if (MenuItems[i].command == SC_CLOSE) Choose(i);
            }
            return;
        default: TranslateMessage(msg); return; // the letters come back as characters
        }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (msg->wParam == VK_MENU && g_menu.altTapped) g_menu.done = 1;
        return;
    case WM_CHAR:
    case WM_SYSCHAR: {
        WPARAM c = msg->wParam;
        if (c <= ' ') return;
        if (c > 0xFF) {
            MessageBeep(0);
            return;
        }
        char letter = (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
        for (INT i = 0; i < MenuItemCount; i++) {
            if (LookMnemonic(MenuItems[i].text) == letter) {
                Choose(i);
                return;
            }
        }
        MessageBeep(0);
        return;
    }
    default: return;
    }
}

static int IsKeyMessage(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR; }

// The menu cannot go on: its window or popup went, the window lost the
// activation or (a dialog) was ended, or another window took the capture.
static int MenuBroken() {
    HWND owner = g_menu.owner;
    if (!IsWindow(owner) || !IsWindow(g_menu.popup) || !IsWindowVisible(owner)) return 1;
    if (GetActiveWindow() != owner || GetCapture() != g_menu.popup) return 1;
    DialogRecord* d = DialogGet(owner);
    return d && d->ended;
}

void SystemMenuTrack(HWND window, int byMouse) {
    if (g_menu.owner || !IsWindow(window)) return; // one menu at a time
    HWND owner = WindowTopLevel(window);
    RECT box;
    if (!owner || !NonClientSystemBox(owner, &box) || GetActiveWindow() != owner) return;
    MenuLayout m = Measure();
    // below the box, its border on the frame's inner line and on the line
    // under the caption; moved back onto the screen where it would pass an edge
    INT width = (INT)(m.boxWidth + m.shadow), height = (INT)(m.boxHeight + m.shadow);
    INT x = (INT)(box.left - m.line), y = box.bottom;
    INT screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    if (x + width > screenW) x = (INT)(screenW - width);
    if (y + height > screenH) y = (INT)(box.top - height);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    g_menu = OpenMenu{};
    g_menu.owner = owner;
    g_menu.openedAt = GetTickCount();
    g_menu.openedByMouse = byMouse;
    g_menu.box = box;
    g_menu.layout = m;
    HWND popup = CreateWindowEx(WS_EX_TOPMOST, SystemMenuClassName, "", WS_POPUP, x, y, width, height, owner, 0,
                                User().instance, 0);
    if (!popup) {
        g_menu = OpenMenu{};
        return;
    }
    g_menu.popup = popup;
    // from the keyboard the first item that is not greyed is highlighted
    if (!byMouse) StepHighlight(1);
    SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetCapture(popup);
    UpdateWindow(popup);

    MSG msg;
    while (!g_menu.done && !MenuBroken()) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            // the program is to end: the menu gives way, and the quit goes on
            PostQuitMessage((INT)(int16_t)msg.wParam);
            break;
        }
        if (CallMsgFilter(&msg, MSGF_MENU)) continue;
        if (IsKeyMessage(msg.message)) {
            MenuKey(&msg);
            continue;
        }
        DispatchMessage(&msg);
    }
    UINT chosen = g_menu.chosen;
    if (GetCapture() == popup) ReleaseCapture();
    g_menu = OpenMenu{};
    if (IsWindow(popup)) DestroyWindow(popup);
    // the input the menu took is no first half of a double click
    User().lastClickButton = -1;
    if (chosen && IsWindow(owner)) SendMessage(owner, WM_SYSCOMMAND, chosen, 0);
}
