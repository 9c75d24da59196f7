// The keyboard's side of the server that SDL does not tell: whether the
// layout's right Alt key is AltGr (text_input.cpp asks at the start and
// whenever SDL says the keymap changed), and the bell.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "platform/sdl/x11/x11_internal.h"

// The X keycode of the right Alt key on the evdev keymaps.
enum { RightAltKeycode = 108 };

int X11RightAltIsLevel3() {
    if (!X11.display) return 0;
    return XkbKeycodeToKeysym(X11.display, RightAltKeycode, 0, 0) == XK_ISO_Level3_Shift;
}

void X11Bell() {
    if (!X11.display) return;
    XBell(X11.display, 0); // the server's own volume
    XFlush(X11.display);
}
