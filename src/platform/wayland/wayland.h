// The Wayland back end (backend.h: WaylandBackend): the saver as one
// surface above every other layer of each output (the wlr layer shell),
// the seat's keyboard and pointer as input, a monotonic millisecond clock.
#pragma once

#include <cstddef>

struct Backend;

const Backend* WaylandBackend();

// Before PlatformInit: 1 makes the setup window (an xdg toplevel of the
// dialog's size, through the hostWindow hook), 0 (the default) the saver's
// surfaces over every output.
void WaylandSetWindowed(int windowed);
// Before PlatformInit: 1 locks the session (ext-session-lock-v1) as the
// saver starts, for a protected saver: PlatformInit fails, with
// WaylandLastError saying why, when the compositor will not lock it. The
// right password lets it go; nothing else does.
void WaylandSetSessionLock(int on);

// What the compositor named by WAYLAND_DISPLAY offers, asked on a
// connection of its own before the platform starts (main.cpp chooses the
// back end by it). 1 when it could be reached, with *layerShell 1 when it
// offers zwlr_layer_shell_v1 (what the saver's surfaces need) and
// *sessionLock 1 when it offers ext_session_lock_manager_v1; 0 with why
// saying why not.
int WaylandProbe(int* layerShell, int* sessionLock, char* why, size_t size);

// Why the back end could not start, "" when it did.
const char* WaylandLastError();
