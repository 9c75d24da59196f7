// The keyboard's side of the server that SDL does not tell: whether the
// layout's right Alt key is AltGr (text_input.cpp asks at the start and
// whenever SDL says the keymap changed), and the bell.
#include <cstring>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "platform/sdl/x11/x11_internal.h"

// The X keycode of the right Alt key on the evdev keymaps, where the server
// names no key RALT.
enum { EvdevRightAlt = 108 };

// The keycode that the server's keymap names RALT (108 on evdev keymaps,
// 113 on the older xfree86 ones, as SDL's own tables have it).
static KeyCode RightAltKeycode(Display* display) {
    KeyCode found = EvdevRightAlt;
    XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (!keyboard) return found;
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names && keyboard->names->keys)
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; code++)
            if (strncmp(keyboard->names->keys[code].name, "RALT", XkbKeyNameLength) == 0) {
                found = (KeyCode)code;
                break;
            }
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

int X11RightAltIsLevel3() {
    if (!X11.display) return 0;
    return XkbKeycodeToKeysym(X11.display, RightAltKeycode(X11.display), 0, 0) == XK_ISO_Level3_Shift;
}

void X11Bell() {
    if (!X11.display) return;
    XBell(X11.display, 0); // the server's own volume
    XFlush(X11.display);
}
