// The pointer's true position on an X server, and the grab of the keyboard
// and the pointer that a protected saver holds.
//
// SDL's global mouse state on X11 is a cache that only input-extension
// events refresh: it misses moves made by other clients and our own warps,
// and the saver's cursor nudge reads the position right after a warp. So the
// position is asked of the server, through the X library that SDL has loaded
// already (no link-time dependency of our own on it).
#include <poll.h>
#include <time.h>

#include <SDL_syswm.h>

#include "platform/sdl/sdl_internal.h"

typedef Bool (*QueryPointerProc)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*);
typedef int (*FlushProc)(Display*);
typedef int (*EventsQueuedProc)(Display*, int);
typedef int (*GrabKeyboardProc)(Display*, Window, Bool, int, int, Time);
typedef int (*GrabPointerProc)(Display*, Window, Bool, unsigned int, int, int, Window, Cursor, Time);
typedef int (*UngrabProc)(Display*, Time);

static void* X11Library;
static QueryPointerProc X11QueryPointer;
static FlushProc X11Flush;
static EventsQueuedProc X11EventsQueued;
static GrabKeyboardProc X11GrabKeyboard;
static GrabPointerProc X11GrabPointer;
static UngrabProc X11UngrabKeyboard;
static UngrabProc X11UngrabPointer;
static Display* X11Display;
static Window X11Window;

void SdlPointerQueryOpen(SDL_Window* window) {
    SdlPointerQueryClose();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    X11Library = SDL_LoadObject("libX11.so.6");
    if (!X11Library) return;
    X11QueryPointer = (QueryPointerProc)SDL_LoadFunction(X11Library, "XQueryPointer");
    X11Flush = (FlushProc)SDL_LoadFunction(X11Library, "XFlush");
    X11EventsQueued = (EventsQueuedProc)SDL_LoadFunction(X11Library, "XEventsQueued");
    X11GrabKeyboard = (GrabKeyboardProc)SDL_LoadFunction(X11Library, "XGrabKeyboard");
    X11GrabPointer = (GrabPointerProc)SDL_LoadFunction(X11Library, "XGrabPointer");
    X11UngrabKeyboard = (UngrabProc)SDL_LoadFunction(X11Library, "XUngrabKeyboard");
    X11UngrabPointer = (UngrabProc)SDL_LoadFunction(X11Library, "XUngrabPointer");
    X11Display = info.info.x11.display;
    X11Window = info.info.x11.window;
}

void SdlPointerQueryClose() {
    if (X11Library) SDL_UnloadObject(X11Library);
    X11Library = 0;
    X11QueryPointer = 0;
    X11Flush = 0;
    X11EventsQueued = 0;
    X11GrabKeyboard = 0;
    X11GrabPointer = 0;
    X11UngrabKeyboard = 0;
    X11UngrabPointer = 0;
    X11Display = 0;
    X11Window = 0;
}

int SdlPointerQuery(int* x, int* y) {
    if (!X11QueryPointer) return 0;
    Window root, child;
    int windowX, windowY;
    unsigned int buttons;
    return X11QueryPointer(X11Display, X11Window, &root, &child, x, y, &windowX, &windowY, &buttons) ? 1 : 0;
}

// The grab is asked of the server directly, not through SDL's window grab:
// SDL tries a refused pointer grab for five seconds, blocking, then never
// again, and tells nothing of the keyboard grab's outcome. Each call is one
// round trip per device; a grab the client holds already is kept.
int SdlX11Grab() {
    if (!X11Display || !X11GrabKeyboard || !X11GrabPointer) return -1;
    int keyboard = X11GrabKeyboard(X11Display, X11Window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    int pointer = X11GrabPointer(X11Display, X11Window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    return keyboard == GrabSuccess && pointer == GrabSuccess ? 1 : 0;
}

void SdlX11Ungrab() {
    if (!X11Display || !X11UngrabKeyboard || !X11UngrabPointer) return;
    X11UngrabKeyboard(X11Display, CurrentTime);
    X11UngrabPointer(X11Display, CurrentTime);
    if (X11Flush) X11Flush(X11Display);
}

// Sleep on the connection to the X server: SDL's own wait pumps events
// before and after every sleep, a dozen system calls each time, which at a
// thousand timer ticks a second is most of what the saver costs while it
// shows an image.
int SdlConnectionWait(int timeout, int flush) {
    if (!X11Display || !X11Flush || !X11EventsQueued) return -1;
    if (flush) X11Flush(X11Display); // requests still buffered go out before we sleep
    if (X11EventsQueued(X11Display, QueuedAlready) > 0) return 1;
    struct pollfd connection = {ConnectionNumber(X11Display), POLLIN, 0};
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
