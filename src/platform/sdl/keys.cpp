// Keys of the real keyboard as virtual-key codes and PC scan codes.
//
// The virtual key follows the character a key produces where that is a
// letter, a digit or one of the punctuation keys of a US layout (so that 'A'
// is the key that types an a, whatever the layout); keys that produce some
// other character fall back to their position on the keyboard.
#include "platform/backend.h"
#include "platform/sdl/sdl_internal.h"

// Turns an SDL key event into the two numbers a Windows-style program expects: a virtual key from
// SdlVirtualKey and a PC scan code from SdlScanCode. The virtual key comes from a chain of
// lookups, first by the key's symbol, then by its position, then by the symbol SDL assigns to that
// position. Each lookup answers 0 for no match, which sends the chain to its next step. The scan
// code depends on the position alone, through a fixed table. Nothing here keeps state between
// calls, so the two can be asked in either order.
static WORD PunctuationKey(int c) {
    switch (c) {
    case ';': return VK_OEM_1;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
    }
    return 0;
}

// Contiguous runs of keycodes are handled by arithmetic, the rest by the switch. SdlVirtualKey may
// call this twice for one key, with different symbols, so it must depend on nothing but its
// argument.
static WORD KeyBySymbol(SDL_Keycode sym) {
    // SDL names a letter key by its lower-case character while the virtual key is the capital: 'q'
    // (0x71) becomes 'Q' (0x51).
    if (sym >= 'a' && sym <= 'z') return (WORD)(sym - 'a' + 'A');
    if (sym >= '0' && sym <= '9') return (WORD)sym;
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return (WORD)(VK_F1 + (sym - SDLK_F1));
    // SDL's codes for F13 to F24 do not follow on from F12, so they need a run of their own; F15
    // gives 0x7C + 2 = 0x7E.
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return (WORD)(0x7C + (sym - SDLK_F13));
    // SDL numbers the keypad 1 to 9 and then 0, so the zero is left to the switch. Keypad 5 gives
    // VK_NUMPAD0 + 1 + 4. Num Lock is not consulted.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return (WORD)(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
    if (WORD oem = PunctuationKey(sym)) return oem;
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    // Left and right share one virtual key. The scan code still separates the Shift keys (0x2A and
    // 0x36), but not the Ctrl keys (both 0x1D) or the Alt keys (both 0x38).
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    // The right Alt key gives VK_MENU even where the layout makes it AltGr; that distinction is
    // SdlRightAltIsAltGr's to make.
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_NUMLOCKCLEAR: return 0x90;
    case SDLK_SCROLLLOCK: return 0x91;
    case SDLK_CLEAR: return 0x0C;
    case SDLK_HELP: return 0x2F;
    case SDLK_LGUI: return 0x5B;
    case SDLK_RGUI: return 0x5C;
    case SDLK_APPLICATION: return 0x5D;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
    case SDLK_KP_DECIMAL: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    }
    return 0;
}

// Names a key by what a US keyboard has in its place. On a French layout the key right of the
// top-left corner types '&', which KeyBySymbol does not know; its position, SDL_SCANCODE_1, still
// yields '1'.
static WORD KeyByPosition(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return (WORD)('A' + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return (WORD)('1' + (code - SDL_SCANCODE_1));
    switch (code) {
    // In SDL's order 0 comes after 9, so it cannot join the run above.
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    // The extra key of ISO keyboards shares the backslash's virtual key; their scan codes differ,
    // 0x56 against 0x2B.
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: break;
    }
    return 0;
}

// The symbol must be tried before the position: on a French layout the key in the Q position types
// 'a' and has to give 'A', not 'Q'. Mixing the two can give two keys one code: on a German layout
// the '-' key matches by symbol and the ß key by position, both as VK_OEM_MINUS, and only their
// scan codes (0x35 and 0x0C) tell them apart.
WORD SdlVirtualKey(const SDL_Keysym* key) {
    if (WORD vk = KeyBySymbol(key->sym)) return vk;
    if (WORD vk = KeyByPosition(key->scancode)) return vk;
    // F-keys and the like whose symbol the layout renamed: the code of the
    // key in that position.
    SDL_Keycode positional = SDL_GetKeyFromScancode(key->scancode);
    // An equal symbol has already failed in the first lookup, so trying it again would gain
    // nothing.
    if (positional != key->sym) {
        if (WORD vk = KeyBySymbol(positional)) return vk;
    }
    return VK_NONE;
}

// Several positions share a scan code, so the result cannot be mapped back to one key: 0x48 is
// both keypad 8 and the Up arrow.
WORD SdlScanCode(SDL_Scancode code) {
    // The main block, in the order of the PC keyboard's rows.
    static const struct {
        SDL_Scancode code;
        BYTE scan;
        // clang-format off
    } table[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
        {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
        {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
        {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
        {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
        {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
        {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
        {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
        {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
        {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
        {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
        {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
        {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
        {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
        {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
        {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
        {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
        {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
        // extended keys: the same code as their twin, the prefix dropped
        {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_RCTRL, 0x1D}, {SDL_SCANCODE_KP_DIVIDE, 0x35},
        {SDL_SCANCODE_RALT, 0x38}, {SDL_SCANCODE_HOME, 0x47}, {SDL_SCANCODE_UP, 0x48},
        {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_LEFT, 0x4B}, {SDL_SCANCODE_RIGHT, 0x4D},
        {SDL_SCANCODE_END, 0x4F}, {SDL_SCANCODE_DOWN, 0x50}, {SDL_SCANCODE_PAGEDOWN, 0x51},
        {SDL_SCANCODE_INSERT, 0x52}, {SDL_SCANCODE_DELETE, 0x53},
    };
    // clang-format on
    for (const auto& entry : table) {
        // Each SDL code stands in the table once, so the order of the rows does not affect the
        // result.
        if (entry.code == code) return entry.scan;
    }
    // Some keys with a virtual key of their own end here, such as Pause, Print Screen and F13 to
    // F24, so a 0 does not mean that the key event can be dropped.
    return 0;
}
