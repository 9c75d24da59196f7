// The environment variables the program reads, checked once before anything
// starts: a value that is set but not one the program understands is named on
// stderr, so that a typing slip never runs quietly with something else.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// The one rule for a number in a variable: decimal digits only, from low to
// high; no blank and no sign, before or after ("96", not " 96", "96 " or
// "+96"), so that what is accepted is exactly what is written.
int PlatformWholeNumber(const char* text, long low, long high, long* value) {
    if (!text || !*text || strlen(text) > 9) return 0;
    for (const char* p = text; *p; p++)
        if (*p < '0' || *p > '9') return 0;
    long number = strtol(text, 0, 10);
    if (number < low || number > high) return 0;
    if (value) *value = number;
    return 1;
}

static int WholeNumberIn(const char* text, long low, long high) { return PlatformWholeNumber(text, low, high, 0); }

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
