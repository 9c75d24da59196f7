// The characters typed, from the desktop's keyboard layout and input method.
//
// SDL's text input (SDL_TEXTINPUT: UTF-8 from the X server's keymap and the
// input method, dead keys and compose sequences already done) becomes one
// INPUT_CHAR per character, right after the key-down that finished it. Text
// typed with Ctrl, the left Alt or the Windows key held is a shortcut, not
// text: the core makes those keys' characters itself (TranslateMessage).
// The right Alt key is AltGr where the layout makes it the third-level
// shift (German: AltGr+Q is "@"): there it is no Alt key for the core, so
// the keys it changes type their characters instead of being Alt shortcuts.
#include <cstring>

#include "platform/backend.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/x11/x11.h"

static DWORD g_pending[SDL_TEXTINPUTEVENT_TEXT_SIZE]; // characters of the text not handed over yet
static int g_pendingCount, g_pendingNext;
static int g_altGr; // the right Alt key is the layout's third-level shift
// The modifiers held at the last key-down: those of the key whose text
// follows (SDL's own state may be later than the text, once a key-up that
// came in the same read was taken in).
static Uint16 g_keyMods;

// Asked of the X server (x11/keyboard.cpp); elsewhere no right Alt is AltGr.
static void LearnAltGr() { g_altGr = X11RightAltIsLevel3(); }

void SdlTextInputOpen() {
    g_pendingCount = g_pendingNext = 0;
    g_keyMods = 0;
    LearnAltGr();
    // what an input method is composing is not shown: only the text it gives
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
    SDL_StartTextInput();
}

void SdlTextInputClose() {
    SDL_StopTextInput();
    g_pendingCount = g_pendingNext = 0;
}

int SdlRightAltIsAltGr() { return g_altGr; }

void SdlKeymapChanged() { LearnAltGr(); }

// The characters of a UTF-8 text; a malformed byte is skipped.
static int Decode(const char* text, DWORD* out, int capacity) {
    int n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p && n < capacity;) {
        DWORD u = *p;
        int more = u >= 0xF0 && u < 0xF8 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0;
        p++;
        if (u >= 0x80 && !more) continue; // a continuation byte without its lead
        u &= more ? 0x3F >> more : 0x7F;
        int i = 0;
        for (; i < more && (*p & 0xC0) == 0x80; i++) u = (u << 6) | (*p++ & 0x3F);
        if (i == more) out[n++] = u;
    }
    return n;
}

static int Next(InputEvent* out) {
    if (g_pendingNext >= g_pendingCount) return 0;
    memset(out, 0, sizeof *out);
    out->kind = INPUT_CHAR;
    out->character = g_pending[g_pendingNext++];
    out->time = SDL_GetTicks();
    return 1;
}

void SdlTextInputKey(const SDL_KeyboardEvent* key) {
    if (key->type == SDL_KEYDOWN) g_keyMods = key->keysym.mod;
}

int SdlTextInputEvent(const SDL_Event* e, InputEvent* out) {
    Uint16 held = g_keyMods;
    int altGr = g_altGr && (held & KMOD_RALT);
    if ((held & (KMOD_CTRL | KMOD_GUI | KMOD_LALT)) || ((held & KMOD_RALT) && !altGr)) return 0;
    g_pendingCount = Decode(e->text.text, g_pending, SDL_TEXTINPUTEVENT_TEXT_SIZE);
    g_pendingNext = 0;
    return Next(out);
}

int SdlTextInputPending(InputEvent* out) { return Next(out); }
