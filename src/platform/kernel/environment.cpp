// The environment variables the program reads, checked once before anything
// starts: a value that is set but not one the program understands is named on
// stderr, so that a typing slip never runs quietly with something else.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Whole decimal number from low to high, nothing else.
static int WholeNumberIn(const char* text, long low, long high) {
    if (!*text) return 0;
    char* end = 0;
    long value = strtol(text, &end, 10);
    return *end == 0 && value >= low && value <= high && text[0] != '+' && text[0] != '-';
}

static int ValidDepth(const char* text) { return !strcmp(text, "4") || !strcmp(text, "8") || !strcmp(text, "24"); }
static int ValidBackend(const char* text) {
    return !strcmp(text, "x11") || !strcmp(text, "wayland") || !strcmp(text, "sdl");
}
static int ValidPresent(const char* text) {
    return !strcmp(text, "auto") || !strcmp(text, "palette") || !strcmp(text, "shm") || !strcmp(text, "surface") ||
           !strcmp(text, "sdl-palette");
}
static int ValidDebug(const char* text) { return !strcmp(text, "present"); }
static int ValidDpi(const char* text) { return WholeNumberIn(text, 48, 960); }

// The variables with a fixed set of values; the folders (MOIRAY_WINDIR,
// MOIRAY_HELPDIR, and MOIRAY_SYSFS, which the tests set to a sysfs of their
// own) take any path.
static const struct {
    const char* name;
    int (*valid)(const char* text);
    const char* expected;
} CheckedVariables[] = {
    {"MOIRAY_BACKEND", ValidBackend, "x11 (also sdl) or wayland (moiray-render runs the saver without a display)"},
    {"MOIRAY_DEPTH", ValidDepth, "4, 8 or 24"},
    {"MOIRAY_SDL_PRESENT", ValidPresent, "auto, palette, shm, surface or sdl-palette"},
    {"MOIRAY_DEBUG", ValidDebug, "present (which way the window's pictures reach the screen, and why)"},
    {"MOIRAY_DPI", ValidDpi, "a whole number from 48 to 960"},
};

int PlatformCheckEnvironment(const char* program) {
    int good = 1;
    for (const auto& v : CheckedVariables) {
        const char* text = getenv(v.name);
        if (!text || v.valid(text)) continue;
        fprintf(stderr, "%s: %s=\"%s\" is not understood; expected %s\n", program, v.name, text, v.expected);
        good = 0;
    }
    return good;
}
