// Shared between the files of this folder only: the connection that
// X11Attach took from SDL, and the short one of the checks before SDL starts
// (connection.cpp).
#pragma once

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/x11/x11.h"

struct X11Connection {
    Display* display; // SDL's connection, 0 when its window is not on X11
    Window window;    // the X id of SDL's window
};
extern X11Connection X11;

// A connection of the caller's own to DISPLAY, for what must be asked of
// the server before SDL starts; 0 when there is no server to reach (SDL's
// start then says why). X11CheckClose closes it.
Display* X11CheckOpen();
void X11CheckClose(Display* display);
