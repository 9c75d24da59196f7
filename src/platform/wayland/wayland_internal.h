// Shared between the files of the Wayland back end.
#pragma once

#include <cstdint>

#include "platform/win16.h"

struct xkb_state;

// The virtual-key code of an evdev key in the keyboard's present state
// (0xFF for a key that has none), and its PC scan code (0 if unknown).
WORD WaylandVirtualKey(xkb_state* state, uint32_t key);
WORD WaylandScanCode(uint32_t key);
