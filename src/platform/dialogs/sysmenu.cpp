// The system menu: each window's Move and Close items, of which the program
// may grey Close (the password prompt does, so that the only way out is the
// password). The menu never opens as a popup; what it holds decides what
// SC_CLOSE (Alt+F4, the Close item) does. A window's menu handle is the
// window's own handle, valid once GetSystemMenu(window, FALSE) has made the
// menu the window's own.
#include "platform/dialogs/dialogs_internal.h"
#include "platform/user/user_internal.h"

// The items, in menu order.
static const UINT MenuItems[] = {SC_MOVE, SC_CLOSE};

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
        if (item >= sizeof MenuItems / sizeof MenuItems[0]) return -1;
        command = MenuItems[item];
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
