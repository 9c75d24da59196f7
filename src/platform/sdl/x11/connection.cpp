// The ways to the X server, all here: SDL's own connection for its window
// (X11Attach, kept in X11 for the other files of this folder) and, before SDL
// starts, a short connection of the checks' own (X11CheckOpen). Through
// SDL's connection: the pointer's true position, the grab of the keyboard
// and the pointer that a protected saver holds, and the wait for input.
//
// SDL's global mouse state on X11 is a cache that only input-extension
// events refresh: it misses moves made by other clients and our own warps,
// and the saver's cursor nudge reads the position right after a warp. So the
// position is asked of the server.
#include <poll.h>
#include <time.h>

#include <SDL_syswm.h>

#include "platform/sdl/x11/x11_internal.h"

X11Connection X11;

int X11Attach(SDL_Window* window) {
    X11Detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    X11.display = info.info.x11.display;
    X11.window = info.info.x11.window;
    return 1;
}

void X11Detach() {
    X11.display = 0;
    X11.window = 0;
}

Display* X11CheckOpen() { return XOpenDisplay(0); }

void X11CheckClose(Display* display) {
    if (display) XCloseDisplay(display);
}

int X11PointerQuery(int* x, int* y) {
    if (!X11.display) return 0;
    Window root, child;
    int windowX, windowY;
    unsigned int buttons;
    return XQueryPointer(X11.display, X11.window, &root, &child, x, y, &windowX, &windowY, &buttons) ? 1 : 0;
}

// The grab is asked of the server directly, not through SDL's window grab:
// SDL tries a refused pointer grab for five seconds, blocking, then never
// again, and tells nothing of the keyboard grab's outcome. Each call is one
// round trip per device; a grab the client holds already is kept.
int X11Grab() {
    if (!X11.display) return -1;
    int keyboard = XGrabKeyboard(X11.display, X11.window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    int pointer = XGrabPointer(X11.display, X11.window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    return keyboard == GrabSuccess && pointer == GrabSuccess ? 1 : 0;
}

void X11Ungrab() {
    if (!X11.display) return;
    XUngrabKeyboard(X11.display, CurrentTime);
    XUngrabPointer(X11.display, CurrentTime);
    XFlush(X11.display);
}

// Sleep on the connection to the X server: SDL's own wait pumps events
// before and after every sleep, a dozen system calls each time, which at a
// thousand timer ticks a second is most of what the saver costs while it
// shows an image.
int X11ConnectionWait(int timeout, int flush) {
    if (!X11.display) return -1;
    if (flush) XFlush(X11.display); // requests still buffered go out before we sleep
    if (XEventsQueued(X11.display, QueuedAlready) > 0) return 1;
    struct pollfd connection = {ConnectionNumber(X11.display), POLLIN, 0};
    // The caller waits for the tick count (milliseconds of CLOCK_MONOTONIC)
    // to advance by timeout. poll would sleep timeout whole milliseconds
    // from now, which ends a fraction of a millisecond after that: the 1 ms
    // drawing timer would come every 1.2 ms or so and skip a tick in five.
    // So the sleep ends at the start of the millisecond that is waited for.
    struct timespec now, left;
    struct timespec* until = 0;
    if (timeout >= 0) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long ns = (long long)timeout * 1000000 - now.tv_nsec % 1000000;
        if (ns < 0) ns = 0;
        left.tv_sec = (time_t)(ns / 1000000000);
        left.tv_nsec = (long)(ns % 1000000000);
        until = &left;
    }
    int ready = ppoll(&connection, 1, until, 0);
    if (ready < 0) return 1; // a signal: let the pump look
    return ready > 0 ? 1 : 0;
}
