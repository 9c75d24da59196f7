// Keys of a Wayland seat as virtual-key codes and PC scan codes.
//
// As on X11, the virtual key follows the symbol the person's layout gives a
// key where that is a letter, a digit or one of the punctuation keys of a US
// layout (so that 'A' is the key that types an a, whatever the layout); keys
// whose symbol is something else fall back to their position (the symbol
// the key has without any modifier in the first layout group).
#include <xkbcommon/xkbcommon.h>

#include "platform/wayland/wayland_internal.h"

enum : WORD {
    VK_OEM_1 = 0xBA,      // ;
    VK_OEM_PLUS = 0xBB,   // =
    VK_OEM_COMMA = 0xBC,  // ,
    VK_OEM_MINUS = 0xBD,  // -
    VK_OEM_PERIOD = 0xBE, // .
    VK_OEM_2 = 0xBF,      // /
    VK_OEM_3 = 0xC0,      // `
    VK_OEM_4 = 0xDB,      // [
    VK_OEM_5 = 0xDC,      // backslash
    VK_OEM_6 = 0xDD,      // ]
    VK_OEM_7 = 0xDE,      // '
    VK_NONE = 0xFF,
};

// The keys whose symbol names them wholly, in one table.
static const struct {
    xkb_keysym_t sym;
    WORD vk;
    // clang-format off
} SymbolKeys[] = {
    {XKB_KEY_Return, VK_RETURN}, {XKB_KEY_KP_Enter, VK_RETURN}, {XKB_KEY_ISO_Enter, VK_RETURN},
    {XKB_KEY_Escape, VK_ESCAPE}, {XKB_KEY_BackSpace, VK_BACK}, {XKB_KEY_Tab, VK_TAB},
    {XKB_KEY_ISO_Left_Tab, VK_TAB}, {XKB_KEY_space, VK_SPACE},
    {XKB_KEY_Left, VK_LEFT}, {XKB_KEY_Right, VK_RIGHT}, {XKB_KEY_Up, VK_UP}, {XKB_KEY_Down, VK_DOWN},
    {XKB_KEY_Home, VK_HOME}, {XKB_KEY_End, VK_END}, {XKB_KEY_Prior, VK_PRIOR}, {XKB_KEY_Next, VK_NEXT},
    {XKB_KEY_Insert, VK_INSERT}, {XKB_KEY_Delete, VK_DELETE},
    {XKB_KEY_KP_Left, VK_LEFT}, {XKB_KEY_KP_Right, VK_RIGHT}, {XKB_KEY_KP_Up, VK_UP}, {XKB_KEY_KP_Down, VK_DOWN},
    {XKB_KEY_KP_Home, VK_HOME}, {XKB_KEY_KP_End, VK_END}, {XKB_KEY_KP_Prior, VK_PRIOR}, {XKB_KEY_KP_Next, VK_NEXT},
    {XKB_KEY_KP_Insert, VK_INSERT}, {XKB_KEY_KP_Delete, VK_DELETE},
    {XKB_KEY_Shift_L, VK_SHIFT}, {XKB_KEY_Shift_R, VK_SHIFT},
    {XKB_KEY_Control_L, VK_CONTROL}, {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Alt_L, VK_MENU}, {XKB_KEY_Alt_R, VK_MENU}, {XKB_KEY_Meta_L, VK_MENU}, {XKB_KEY_Meta_R, VK_MENU},
    {XKB_KEY_ISO_Level3_Shift, VK_MENU}, {XKB_KEY_Mode_switch, VK_MENU},
    {XKB_KEY_Caps_Lock, VK_CAPITAL}, {XKB_KEY_Pause, VK_PAUSE}, {XKB_KEY_Print, 0x2C},
    {XKB_KEY_Num_Lock, 0x90}, {XKB_KEY_Scroll_Lock, 0x91}, {XKB_KEY_Clear, 0x0C}, {XKB_KEY_Help, 0x2F},
    {XKB_KEY_Super_L, 0x5B}, {XKB_KEY_Super_R, 0x5C}, {XKB_KEY_Menu, 0x5D},
    {XKB_KEY_KP_0, VK_NUMPAD0}, {XKB_KEY_KP_Multiply, VK_MULTIPLY}, {XKB_KEY_KP_Add, VK_ADD},
    {XKB_KEY_KP_Subtract, VK_SUBTRACT}, {XKB_KEY_KP_Decimal, VK_DECIMAL}, {XKB_KEY_KP_Separator, VK_DECIMAL},
    {XKB_KEY_KP_Divide, VK_DIVIDE},
    {XKB_KEY_semicolon, VK_OEM_1}, {XKB_KEY_equal, VK_OEM_PLUS}, {XKB_KEY_comma, VK_OEM_COMMA},
    {XKB_KEY_minus, VK_OEM_MINUS}, {XKB_KEY_period, VK_OEM_PERIOD}, {XKB_KEY_slash, VK_OEM_2},
    {XKB_KEY_grave, VK_OEM_3}, {XKB_KEY_bracketleft, VK_OEM_4}, {XKB_KEY_backslash, VK_OEM_5},
    {XKB_KEY_bracketright, VK_OEM_6}, {XKB_KEY_apostrophe, VK_OEM_7},
};
// clang-format on

static WORD KeyBySymbol(xkb_keysym_t sym) {
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return (WORD)(sym - XKB_KEY_a + 'A');
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return (WORD)(sym - XKB_KEY_A + 'A');
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return (WORD)(sym - XKB_KEY_0 + '0');
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return (WORD)(VK_F1 + (sym - XKB_KEY_F1));
    if (sym >= XKB_KEY_KP_1 && sym <= XKB_KEY_KP_9) return (WORD)(VK_NUMPAD0 + 1 + (sym - XKB_KEY_KP_1));
    for (const auto& entry : SymbolKeys) {
        if (entry.sym == sym) return entry.vk;
    }
    return 0;
}

WORD WaylandVirtualKey(xkb_state* state, uint32_t key) {
    xkb_keycode_t code = key + 8; // evdev codes are X key codes less 8
    if (WORD vk = KeyBySymbol(xkb_state_key_get_one_sym(state, code))) return vk;
    // the key in its place: its symbol without modifiers, first group
    xkb_keymap* keymap = xkb_state_get_keymap(state);
    const xkb_keysym_t* syms = 0;
    if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) > 0) {
        if (WORD vk = KeyBySymbol(syms[0])) return vk;
    }
    return VK_NONE;
}

WORD WaylandScanCode(uint32_t key) {
    // Linux's key codes of the PC keyboard's main block are its set-1 scan
    // codes; the extended keys have codes of their own, and carry their
    // twin's code without the prefix, as on X11.
    if (key >= 1 && key <= 0x58) return (WORD)key;
    static const struct {
        uint32_t key;
        BYTE scan;
    } extended[] = {
        {96, 0x1C},  {97, 0x1D},  {98, 0x35},  {100, 0x38}, {102, 0x47}, {103, 0x48}, {104, 0x49},
        {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50}, {109, 0x51}, {110, 0x52}, {111, 0x53},
    };
    for (const auto& entry : extended) {
        if (entry.key == key) return entry.scan;
    }
    return 0;
}
