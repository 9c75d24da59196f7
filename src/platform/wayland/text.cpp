// The characters the keys type on Wayland: from the keymap the compositor
// sends (the person's layout) and the compose table of the person's locale
// (dead keys and compose sequences), as the X server and its input method
// give them on X11. Text typed with Ctrl, Alt or the logo key held is a
// shortcut, not text: the core makes those keys' characters itself
// (TranslateMessage). AltGr is the layout's third-level shift, no Alt key,
// so the characters it makes are typed.
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <initializer_list>

#include "platform/wayland/wayland_internal.h"

static xkb_compose_table* ComposeTable;
static xkb_compose_state* Compose;

// The locale whose compose table is read, as the C library would choose it.
static const char* Locale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

void WaylandTextOpen(xkb_context* context) {
    WaylandTextClose();
    ComposeTable = xkb_compose_table_new_from_locale(context, Locale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!ComposeTable) ComposeTable = xkb_compose_table_new_from_locale(context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (ComposeTable) Compose = xkb_compose_state_new(ComposeTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

void WaylandTextClose() {
    if (Compose) xkb_compose_state_unref(Compose);
    if (ComposeTable) xkb_compose_table_unref(ComposeTable);
    Compose = 0;
    ComposeTable = 0;
}

static int Held(xkb_state* state, const char* modifier) {
    return xkb_state_mod_name_is_active(state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

DWORD WaylandKeyCharacter(xkb_state* state, uint32_t key) {
    xkb_keycode_t code = key + 8; // evdev codes are X key codes less 8
    xkb_keysym_t sym = xkb_state_key_get_one_sym(state, code);
    int shortcut = Held(state, XKB_MOD_NAME_CTRL) || Held(state, XKB_MOD_NAME_ALT) || Held(state, XKB_MOD_NAME_LOGO);
    if (Compose && xkb_compose_state_feed(Compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(Compose)) {
        case XKB_COMPOSE_COMPOSING: return 0; // a dead key or a compose key: more to come
        case XKB_COMPOSE_COMPOSED: {
            xkb_keysym_t composed = xkb_compose_state_get_one_sym(Compose);
            xkb_compose_state_reset(Compose);
            return shortcut ? 0 : xkb_keysym_to_utf32(composed);
        }
        case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(Compose); return 0;
        case XKB_COMPOSE_NOTHING: break;
        }
    }
    return shortcut ? 0 : xkb_state_key_get_utf32(state, code);
}
