// The screen's density for the SDL back end's dpi hook. Kept apart from
// backend.cpp because the X library's headers name a Display of their own.
#include <cstdlib>
#include <cstring>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/sdl_internal.h"

static int Plausible(double dpi) { return dpi >= 48 && dpi <= 960; }

// The "Xft.dpi" line of the X server's resource database (what xrdb
// loaded; desktops write it from their font settings), or 0.
static int XftDpi(Display* display) {
    const char* line = XResourceManagerString(display);
    while (line && *line) {
        if (strncmp(line, "Xft.dpi:", 8) == 0) {
            double dpi = strtod(line + 8, 0);
            return Plausible(dpi) ? (int)(dpi + 0.5) : 0;
        }
        line = strchr(line, '\n');
        if (line) line++;
    }
    return 0;
}

int SdlScreenDpi(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        int dpi = XftDpi(info.info.x11.display);
        if (dpi) return dpi;
    }
    float diagonal, horizontal, vertical;
    int index = SDL_GetWindowDisplayIndex(window);
    if (index >= 0 && SDL_GetDisplayDPI(index, &diagonal, &horizontal, &vertical) == 0 && Plausible(vertical))
        return (int)(vertical + 0.5f);
    return 0;
}
