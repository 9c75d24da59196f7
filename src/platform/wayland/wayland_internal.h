// Shared between the files of the Wayland back end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16.h"

struct xkb_context;
struct xkb_state;

// The virtual-key code of an evdev key in the keyboard's present state
// (0xFF for a key that has none), and its PC scan code (0 if unknown).
WORD WaylandVirtualKey(xkb_state* state, uint32_t key);
WORD WaylandScanCode(uint32_t key);

// The character a key-down types (a Unicode code point), 0 for none: a
// dead key or compose sequence not yet done, a shortcut (Ctrl, Alt or the
// logo key held), a key that types nothing. WaylandTextOpen reads the
// compose table of the locale (LC_ALL, LC_CTYPE, LANG); WaylandTextClose
// lets it go. Without a table, dead keys type nothing.
void WaylandTextOpen(xkb_context* context);
void WaylandTextClose();
DWORD WaylandKeyCharacter(xkb_state* state, uint32_t key);

// The clipboard's text (clipboard.cpp). WaylandClipboardBytes: text, the
// platform's Windows-1252, as another client reads it from the selection:
// UTF-8, or ISO 8859-1 where latin1 (X11's STRING), '?' for a character
// that has none there; into out, which has room for 3 * strlen(text)
// bytes; the number of bytes written (no zero). WaylandClipboardText: the
// length bytes another client sent (UTF-8, or ISO 8859-1 where latin1) as
// Windows-1252 into buffer, at most capacity - 1 bytes and a zero, '?' for
// a character the code page lacks and for bytes that are no UTF-8
// character (a stray continuation byte, a character cut short), up to the
// first zero; the number of bytes put there (without the zero).
size_t WaylandClipboardBytes(const char* text, int latin1, char* out);
int WaylandClipboardText(const char* bytes, size_t length, int latin1, char* buffer, int capacity);
