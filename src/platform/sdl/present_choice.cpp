// Which way the window's pictures reach the screen, as MOIRAY_SDL_PRESENT
// asks (backend.cpp takes its choice; x11/visual.cpp gives auto's verdict
// on an X server), and the presentation's lines for MOIRAY_DEBUG=present.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

// MOIRAY_SDL_PRESENT's values (environment.cpp checks them).
static const struct {
    const char* name;
    int way;
} PresentNames[] = {
    {"auto", SDL_PRESENT_AUTO},       {"palette", SDL_PRESENT_PALETTE},         {"shm", SDL_PRESENT_SHM},
    {"surface", SDL_PRESENT_SURFACE}, {"sdl-palette", SDL_PRESENT_SDL_PALETTE},
};

int SdlPresentAsked() {
    const char* text = getenv("MOIRAY_SDL_PRESENT");
    if (text)
        for (const auto& p : PresentNames)
            if (strcmp(text, p.name) == 0) return p.way;
    return SDL_PRESENT_AUTO;
}

void SdlPresentSay(const char* format, ...) {
    const char* debug = getenv("MOIRAY_DEBUG");
    if (!debug || strcmp(debug, "present") != 0) return;
    char line[400];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fprintf(stderr, "moiray: presentation: %s\n", line);
}
