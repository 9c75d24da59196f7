// The program: starts the platform on a real screen (the SDL back end) and
// hands the command line to the saver.
//
//   moiray /s        the saver, full screen
//   moiray /c        the setup dialog (any other text too), in an ordinary
//                    window of the desktop that takes the dialog's size
//                    and caption; setup ends with exit code 1
//
// Every environment variable with a fixed set of values is checked first; a
// value the program does not understand ends it with exit code 1. The
// program runs on the SDL back end only: the headless one, whose virtual
// clock runs as fast as it can, is moiray-render's.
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

    if (!PlatformCheckEnvironment("moiray")) return 1;
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
        return 1;
    }
    PlatformConfig config = {};
    config.backend = SdlBackend();
    // The saver covers the screen; the setup dialog gets a window of its
    // own, which the dialog manager sizes to it (Backend.hostWindow).
    SdlSetWindowed(IsSaverCommand(commandLine) ? 0 : 1);

    HINSTANCE instance = PlatformInit(&config);
    if (!instance) {
        const char* reason = SdlLastError();
        NoDisplay(reason && *reason ? reason : "the display could not be set up");
        return 1;
    }
    ResourcesInstall();
    HINSTANCE previous = PlatformPreviousInstance();
    INT code = SaverMain(instance, previous, commandLine.c_str(), 1);
    PlatformShutdown();
    return code;
}
