// The program: starts the platform on a real screen (the SDL back end) and
// hands the command line to the saver.
//
//   moiray /s        the saver, full screen (over every monitor)
//   moiray /c        the setup dialog (any other text too), in an ordinary
//                    window of the desktop that takes the dialog's size
//                    and caption; setup ends with exit code 1
//
// The platform's options come off the front first (PlatformTakeOptions):
// --help and --version answer and end; a window handed over by a host
// (XSCREENSAVER_WINDOW, -window-id ID, /p ID, -root) runs the saver in it,
// as one copy per monitor that the host starts.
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
#include "platform/wayland/wayland.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/shell.h"

#ifndef MOIRAY_VERSION
#error "the build defines MOIRAY_VERSION (the CMake project's version)"
#endif

static const char* RenderPointer = "moiray-render draws the saver into image files without a display.";

// The saver's forms of the command line; everything else is setup.
static int IsSaverCommand(const std::string& text) {
    return strcasecmp(text.c_str(), "/s") == 0 || strcasecmp(text.c_str(), "-s") == 0 ||
           strcasecmp(text.c_str(), "s") == 0;
}

static const char UsageText[] = "Usage: moiray [OPTIONS] [/s | /c]\n"
                                "A screen saver of moving wave and moire images whose colours never stop moving.\n"
                                "\n"
                                "Modes:\n"
                                "  /s                 the saver, over every monitor (also -s, s); input closes it,\n"
                                "                     or asks for the password when the lock is on\n"
                                "  /c                 the setup dialog, owned by the active window\n"
                                "  (anything else)    the setup dialog without owner\n"
                                "\n"
                                "Options (before the mode; each also with one dash or two, -fps or --fps):\n"
                                "  --root             draw the saver on the root window (XScreenSaver's -root)\n"
                                "  --window-id ID     draw the saver in the X window ID (hex after 0x, or decimal);\n"
                                "                     also --window-id=ID\n"
                                "  /p ID              the same\n"
                                "  --window           the saver in an ordinary, resizable desktop window\n"
                                "  --fps              the frames and palette steps per second, top left\n"
                                "  --install, --visual NAME, --mono\n"
                                "                     taken as every XScreenSaver hack takes them, and ignored:\n"
                                "                     the saver chooses its colormap and visual itself\n"
                                "  --help, -h         this text\n"
                                "  --version          the version\n"
                                "In a window handed over (these options, or XSCREENSAVER_WINDOW set by a\n"
                                "screen-saver daemon or locker) the host owns input and locking: the saver\n"
                                "grabs nothing, asks for no password, does not close on input, follows the\n"
                                "window's size and ends on SIGTERM.\n"
                                "\n"
                                "%s" // the settings' options (PrintSettingOptions)
                                "Environment:\n"
                                "  XSCREENSAVER_WINDOW  the X window to draw in (hex after 0x, or decimal)\n"
                                "  MOIRAY_WINDIR        the directory of control.ini\n"
                                "  MOIRAY_DEPTH         the emulated display: 8 (256-colour palette, default), 4, 24\n"
                                "  MOIRAY_BACKEND       wayland: the compositor's own surfaces (chosen for /s where\n"
                                "                       WAYLAND_DISPLAY's compositor has a layer shell); x11 (also\n"
                                "                       sdl): an X window, through Xwayland on a Wayland desktop\n"
                                "  MOIRAY_SDL_PRESENT   auto (default): the palette in the saver window's colormap\n"
                                "                       where the X server surely shows it, else true colour;\n"
                                "                       palette: the colormap all the same; shm: true colour\n"
                                "                       always (the remedy for grey ramps); surface: SDL's window\n"
                                "                       surface; sdl-palette: an 8-bit SDL surface\n"
                                "  MOIRAY_DEBUG         present: say on stderr which of these this display gets\n"
                                "  MOIRAY_DPI           the dialogs' density, 48 to 960, digits only (lowered where\n"
                                "                       the setup dialog would not fit the primary monitor)\n"
                                "  MOIRAY_HELPDIR       a folder of help pages looked in first\n"
                                "\n"
                                "Settings live in control.ini in $MOIRAY_WINDIR, else $XDG_CONFIG_HOME/moiray,\n"
                                "else ~/.config/moiray; this run's: %s/control.ini\n"
                                "\n"
                                "Exit codes: 0 the saver ended (input, the password); SIGTERM and SIGINT end it\n"
                                "by the same signal after the clean-up; 1 setup ended, or the program could not\n"
                                "run (no display, a bad variable or option, a window id that is not one or\n"
                                "names no window, a screen that cannot show the saver's colours, a protected\n"
                                "saver whose password prompt could not be shown); a second copy of the saver\n"
                                "(another one runs for the same control.ini; an open setup dialog does not\n"
                                "count) says so and ends at once with 0.\n"
                                "moiray-render draws the saver into image files without a display.\n";

static void NoDisplay(const char* reason) { fprintf(stderr, "moiray: no display (%s)\n%s\n", reason, RenderPointer); }

int main(int argc, char** argv) {
    PlatformOptions options;
    int first = PlatformTakeOptions(argc, argv, &options, TakeSettingOption);
    if (first < 0) {
        fprintf(stderr, "moiray: %s\n", options.error);
        return 1;
    }
    if (options.help) {
        // the settings' lines come from the settings table, between the two parts
        const char* settings = strstr(UsageText, "%s");
        fwrite(UsageText, 1, (size_t)(settings - UsageText), stdout);
        printf("Settings for this run only, over control.ini's (never written back; the setup\n"
               "dialog edits control.ini); a number beyond a range is brought to its end:\n");
        PrintSettingOptions(stdout);
        printf("Any other word that begins with -- is refused.\n\n");
        printf(settings + 2, PlatformWindowsDirectory());
        return 0;
    }
    if (options.version) {
        printf("moiray %s\n", MOIRAY_VERSION);
        return 0;
    }
    // The text after the platform's options, its words joined by single
    // blanks. In a host's window the saver runs whatever follows.
    std::string commandLine;
    for (int i = first; i < argc; i++) {
        if (i > first) commandLine += ' ';
        commandLine += argv[i];
    }
    // A saver form takes nothing after it: "/s -root" is an option put
    // after the mode, which would otherwise open the setup dialog unasked.
    if (first < argc && first + 1 < argc && IsSaverCommand(argv[first])) {
        fprintf(stderr, "moiray: \"%s\" takes nothing after it (\"%.60s\"); the options come before the mode\n",
                argv[first], commandLine.c_str() + strlen(argv[first]) + 1);
        return 1;
    }
    int hosted = options.host != PLATFORM_HOST_NONE;
    // --window: the saver in a desktop window of its own (a host's window
    // comes first when both are given)
    int inWindow = options.window && !hosted;
    if (hosted || inWindow) {
        if (!commandLine.empty() && !IsSaverCommand(commandLine))
            fprintf(stderr, "moiray: \"%s\" is ignored in %s, where the saver runs\n", commandLine.c_str(),
                    hosted ? "a host's window" : "a window of its own (--window)");
        commandLine = "/s";
    }
    // The settings of the command line are the saver's; the setup dialog
    // edits control.ini.
    if (!IsSaverCommand(commandLine)) ForgetSettingOverrides();

    if (!PlatformCheckEnvironment("moiray")) return 1;
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (hosted && (!x11 || !*x11)) {
        fprintf(stderr, "moiray: a host's window is an X11 window, and DISPLAY is not set\n");
        return 1;
    }
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
        return 1;
    }
    // One saver at a time on a desktop of its own; a host starts one copy
    // per monitor, each in its own window, and they must all run. Only a
    // saver takes the lock, so an open setup dialog does not keep a screen
    // locker's saver from starting. A second saver ends here, before it
    // opens a window: one mapped and gone again would take the keyboard
    // focus from the running saver's unlock prompt. A desktop window
    // (--window) locks nothing and is no screen saver: it neither waits for
    // one that runs nor keeps one from starting.
    if (!hosted && !inWindow && IsSaverCommand(commandLine) && PlatformPreviousInstance() != 0) {
        fprintf(stderr, "moiray: another saver is running for %s; this one ends\n", PlatformWindowsDirectory());
        return 0;
    }
    // The back end: Wayland's own for the saver where the compositor offers
    // a layer shell, else X11 (through Xwayland on a Wayland desktop).
    ResourcesInstall();
    const char* forced = getenv("MOIRAY_BACKEND");
    int forceWayland = forced && !strcmp(forced, "wayland");
    int forceX11 = forced && (!strcmp(forced, "x11") || !strcmp(forced, "sdl"));
    int useWayland = 0;
    int locking = 0; // the Wayland back end locks the session
    // (--window is an ordinary window of SDL's, on X11 or on Wayland alike)
    if (!hosted && !inWindow && !forceX11 && wayland && *wayland) {
        int layerShell = 0, sessionLock = 0;
        char why[256] = "";
        int reached = WaylandProbe(&layerShell, &sessionLock, why, sizeof why);
        // A protected saver locks the session where the compositor offers a
        // session lock (its surfaces are the lock's, no layer shell needed);
        // an overlay surface is no lock (the session opens when the program
        // ends or crashes), so elsewhere it refuses: never a lock that is
        // not one.
        int protectedSaver = IsSaverCommand(commandLine) && SaverWouldLock();
        int lockable = reached && sessionLock && protectedSaver;
        if (forceWayland && !(reached && (layerShell || lockable))) {
            fprintf(stderr, "moiray: MOIRAY_BACKEND=wayland, but %s\n",
                    reached ? "the compositor offers no layer shell (zwlr_layer_shell_v1)" : why);
            return 1;
        }
        useWayland = reached && (layerShell || lockable);
        if (useWayland && protectedSaver) {
            if (!sessionLock) {
                fprintf(stderr, "moiray: this desktop offers no session lock (ext-session-lock-v1), so the password "
                                "lock cannot hold; lock the session with swaylock\n");
                return 1;
            }
            locking = 1;
            WaylandSetSessionLock(1);
        }
    } else if (forceWayland) {
        fprintf(stderr, "moiray: MOIRAY_BACKEND=wayland, but %s\n",
                hosted     ? "a host's window is an X11 window"
                : inWindow ? "--window opens an ordinary window of the x11 back end's"
                           : "WAYLAND_DISPLAY is not set");
        return 1;
    }
    // Xwayland is no lock either: an X grab there holds only X programs.
    // (A desktop window locks nothing: --window runs there too.)
    if (!useWayland && !hosted && !inWindow && IsSaverCommand(commandLine) && x11 && *x11 && SaverWouldLock() &&
        SdlServerIsXwayland()) {
        fprintf(stderr, "moiray: DISPLAY is Xwayland, where a grab holds only X programs, so the password lock "
                        "cannot hold; lock the session with swaylock or the desktop's own locker\n");
        return 1;
    }
    if (forceX11) {
        if (!x11 || !*x11) {
            fprintf(stderr, "moiray: MOIRAY_BACKEND=%s, but DISPLAY is not set\n", forced);
            return 1;
        }
        setenv("SDL_VIDEODRIVER", "x11", 0);
    }

    PlatformConfig config = {};
    config.backend = useWayland ? WaylandBackend() : SdlBackend();
    PlatformSetHosted(hosted);
    PlatformSetInWindow(inWindow);
    // the rates are the saver's picture's; a dialog has none
    PlatformShowRates(options.fps && IsSaverCommand(commandLine));
    // The saver covers the screen; the setup dialog gets a window of its
    // own, which the dialog manager sizes to it (Backend.hostWindow).
    SdlSetWindowed(IsSaverCommand(commandLine) ? 0 : 1);
    SdlSetDesktopWindow(inWindow);
    WaylandSetWindowed(IsSaverCommand(commandLine) ? 0 : 1);
    SdlSetHost(options.host, options.windowId);

    HINSTANCE instance = PlatformInit(&config);
    if (!instance) {
        const char* reason = useWayland ? WaylandLastError() : SdlLastError();
        if (locking) {
            fprintf(stderr, "moiray: %s, so the protected saver does not start\n", reason);
            return 1;
        }
        if (hosted) {
            fprintf(stderr, "moiray: %s\n", reason && *reason ? reason : "the host's window could not be taken");
            return 1;
        }
        NoDisplay(reason && *reason ? reason : "the display could not be set up");
        return 1;
    }
    // The dialogs' DPI, capped so that the setup dialog (the largest) fits
    // the primary monitor: at 288 DPI on a 640x480 screen its OK would be
    // off the screen.
    PlatformFitDialogDpi(MAKEINTRESOURCE(DLG_SETUP));
    PlatformWatchEndingSignals();
    // no previous instance: a second saver has ended above
    INT code = SaverMain(instance, 0, commandLine.c_str(), 1);
    PlatformShutdown();
    // Ended by SIGTERM or SIGINT: by the same signal, now that all is
    // cleaned up, so that a daemon sees the end it asked for.
    if (PlatformEndingSignal()) PlatformEndBySignal(PlatformEndingSignal());
    return code;
}
