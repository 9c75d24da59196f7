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
