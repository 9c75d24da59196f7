// The pointer's true position on an X server.
//
// SDL's global mouse state on X11 is a cache that only input-extension
// events refresh: it misses moves made by other clients and our own warps,
// and the saver's cursor nudge reads the position right after a warp. So the
// position is asked of the server, through the X library that SDL has loaded
// already (no link-time dependency of our own on it).
#include <SDL_syswm.h>

#include "platform/sdl/sdl_internal.h"

typedef Bool (*QueryPointerProc)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*);

static void* X11Library;
static QueryPointerProc X11QueryPointer;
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
    X11Display = info.info.x11.display;
    X11Window = info.info.x11.window;
}

void SdlPointerQueryClose() {
    if (X11Library) SDL_UnloadObject(X11Library);
    X11Library = 0;
    X11QueryPointer = 0;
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
