// The server's idea of the screen's density, for the SDL back end's dpi hook
// (backend.cpp falls back on SDL's own measure where this has none).
#include <cstdlib>
#include <cstring>

#include "platform/sdl/x11/x11_internal.h"

static int Plausible(double dpi) { return dpi >= 48 && dpi <= 960; }

// The "Xft.dpi" line of the X server's resource database (what xrdb
// loaded; desktops write it from their font settings), or 0.
int X11XftDpi() {
    if (!X11.display) return 0;
    const char* line = XResourceManagerString(X11.display);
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
