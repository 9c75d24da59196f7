// The program: starts the platform on a real screen (the SDL back end) and
// hands the command line to the saver.
//
//   moiray /s        the saver, full screen
//   moiray /c        the setup dialog (any other text too), in an ordinary
//                    window of the desktop that takes the dialog's size
//                    and caption; setup ends with exit code 1
//
// MOIRAY_BACKEND=headless runs it on the headless back end instead, with
// nothing shown (for debugging).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "resources/resources.h"
#include "shell/shell.h"

static const char* RenderPointer = "moiray-render draws the saver into image files without a display.";

// The saver's forms of the command line; everything else is setup.
static int IsSaverCommand(const std::string& text) {
    return strcasecmp(text.c_str(), "/s") == 0 || strcasecmp(text.c_str(), "-s") == 0 ||
           strcasecmp(text.c_str(), "s") == 0;
}

static void NoDisplay(const char* reason) { fprintf(stderr, "moiray: no display (%s)\n%s\n", reason, RenderPointer); }

int main(int argc, char** argv) {
    // The text after the program's name, its words joined by single blanks.
    std::string commandLine;
    for (int i = 1; i < argc; i++) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }

    const char* backendName = getenv("MOIRAY_BACKEND");
    PlatformConfig config = {};
    if (backendName && strcmp(backendName, "headless") == 0) {
        config.backend = HeadlessBackend();
    } else if (backendName && *backendName && strcmp(backendName, "sdl") != 0) {
        fprintf(stderr, "moiray: unknown back end \"%s\" in MOIRAY_BACKEND (sdl or headless)\n", backendName);
        return 1;
    } else {
        const char* x11 = getenv("DISPLAY");
        const char* wayland = getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland)) {
            NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
            return 1;
        }
        config.backend = SdlBackend();
        // The saver covers the screen; the setup dialog gets a window of its
        // own, which the dialog manager sizes to it (Backend.hostWindow).
        SdlSetWindowed(IsSaverCommand(commandLine) ? 0 : 1);
    }

    HINSTANCE instance = PlatformInit(&config);
    if (!instance) {
        if (config.backend == HeadlessBackend()) {
            fprintf(stderr, "moiray: the headless back end could not start\n");
        } else {
            const char* reason = SdlLastError();
            NoDisplay(reason && *reason ? reason : "the display could not be set up");
        }
        return 1;
    }
    ResourcesInstall();
    HINSTANCE previous = PlatformPreviousInstance();
    INT code = SaverMain(instance, previous, commandLine.c_str(), 1);
    PlatformShutdown();
    return code;
}
