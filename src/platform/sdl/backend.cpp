// The SDL2 back end: one window that shows the emulated display, the real
// keyboard and pointer as input, a monotonic millisecond clock.
//
// Presentation. The display's framebuffer holds system-palette indices; the
// window's pixels are plain XRGB memory handed to the windowing system (no
// OpenGL: without a GPU that would be a software rasteriser, ten times the
// cost). When only rows changed, only those rows are converted and sent;
// when the palette changed, the whole screen is. Either way at most once per
// refresh of the display. On a local X server the pixels are our own shared
// memory (x11/shm.cpp), sent without waiting for the server to copy them;
// elsewhere SDL's window surface, whose every update waits.
//
// Where the window's colormap surely reaches the screen (x11/visual.cpp),
// the full-screen saver window holds palette indices instead and a palette
// step goes to the colormap alone (x11/shm.cpp): no pixel is converted or
// sent for it. On an 8-bit PseudoColor screen every window is so.
//
// MOIRAY_SDL_PRESENT=auto (or unset) chooses as above; =palette takes the
// colormap wherever the window can have it; =shm keeps to true colour in
// the shared memory; =surface keeps to SDL's window surface; =sdl-palette
// presents through an 8-bit SDL surface with an SDL palette instead of
// converting into the window surface (measured under Xvfb at 1920x1080 the
// two cost the same). The last two stay for comparison on other systems.
// MOIRAY_DEBUG=present says on stderr which way was taken, and why.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/x11/x11.h"

// How rows reach the window surface.
enum PresentPath {
    PRESENT_CONVERT = 0, // DisplayConvertXRGB straight into the window surface
    PRESENT_STAGED,      // into an XRGB surface of our own, blitted to the window (odd formats, sizes)
    PRESENT_PALETTE,     // the framebuffer as an 8-bit SDL surface with an SDL palette, blitted
};

struct SdlState {
    int windowed;
    int host;             // a PlatformHost: drawing in a window a host handed over
    unsigned long hostId; // PLATFORM_HOST_WINDOW: its id
    SDL_Rect box;         // the saver window: the box that holds the monitors, on the desktop
    SDL_Rect primary;     // the primary monitor's area on the screen (the saver window over several)
    int monitors;         // how many the saver window covers
    int shown;            // the windowed window was shown (hidden from its making until then)
    int started;
    SDL_Window* window;
    SDL_Surface* surface; // the window surface as last seen
    SDL_Surface* staging; // PRESENT_STAGED only
    SDL_Surface* indexed; // PRESENT_PALETTE only: wraps the display's framebuffer
    int preferPalette;    // MOIRAY_SDL_PRESENT=sdl-palette
    int indexedScreen;    // the window is 8-bit PseudoColor: only x11/shm.cpp's way shows it
    int path;
    int fullPending;     // the whole surface must be converted and sent
    int flushPending;    // the surface is right but the screen lost it (exposure)
    DWORD frameInterval; // ms between presentations
    DWORD lastPresent;
    int presentedOnce;
    int wayChosen; // the first presentation's way was chosen (ShmReady): not asked again at every frame
    char error[256];
};

static SdlState Sdl;

// input bookkeeping (see "input" below)
static int PumpDue = 1;
static int FlushDue = 1; // a pump ran since the last sleep: SDL may have queued requests
static DWORD LastPump;
static int CursorKnown;
static int CursorX, CursorY;
static DWORD CursorAsked;
static int HostGoneSaid;  // INPUT_CLOSE was given for a host's window that is gone
static int ScreenChanged; // the server said the screen changed its size or its monitors

// the input grab (see "cursor and grab" below)
static int GrabWanted;  // setGrab(1) was asked and not yet undone
static int GrabHeld;    // the X server granted it at the last asking
static DWORD GrabAsked; // when it was last asked
static void GrabAgain(DWORD now);

void SdlSetWindowed(int windowed) { Sdl.windowed = windowed ? 1 : 0; }

// The saver in an ordinary desktop window (--window): the windowed window,
// which the person may resize; its size is the screen's, as a host's is.
static int DesktopWindow;
void SdlSetDesktopWindow(int on) {
    DesktopWindow = on ? 1 : 0;
    if (on) Sdl.windowed = 1;
}
static void DesktopWindowOpened() {
    if (DesktopWindow && Sdl.window) SDL_SetWindowResizable(Sdl.window, SDL_TRUE);
}

void SdlSetHost(int host, unsigned long windowId) {
    Sdl.host = host == PLATFORM_HOST_ROOT || host == PLATFORM_HOST_WINDOW ? host : PLATFORM_HOST_NONE;
    Sdl.hostId = windowId;
}

const char* SdlLastError() { return Sdl.error; }

static void KeepError(const char* what) { snprintf(Sdl.error, sizeof Sdl.error, "%s: %s", what, SDL_GetError()); }

// ---- clock ------------------------------------------------------------------

// Milliseconds since the system started, as the tick count of Windows is:
// the saver seeds its random numbers from it, so it must not start at 0
// with every run.
static DWORD SdlTickCount() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (DWORD)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}

// ---- window -----------------------------------------------------------------

// The box that holds every monitor, in the desktop's coordinates; the
// primary monitor's area (SDL's display 0) within it, and how many there
// are. One monitor, or none SDL can measure: the desktop's mode.
static void MonitorBox(SDL_Rect* box, SDL_Rect* primary, int* count) {
    int n = SDL_GetNumVideoDisplays();
    SDL_Rect first;
    if (n < 1 || SDL_GetDisplayBounds(0, &first) != 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) mode.w = mode.h = 0;
        *box = {0, 0, mode.w, mode.h};
        *primary = *box;
        *count = 1;
        return;
    }
    *box = first;
    *count = 1;
    for (int i = 1; i < n; i++) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0 || r.w <= 0 || r.h <= 0) continue;
        SDL_UnionRect(box, &r, box);
        (*count)++;
    }
    *primary = {first.x - box->x, first.y - box->y, first.w, first.h};
}

static int SdlOpen(INT* width, INT* height) {
    Sdl.error[0] = 0;
    HostGoneSaid = 0;
    ScreenChanged = 0;
    // Let the desktop's own screen saver and power management run: SDL would
    // otherwise hold them off for as long as the window exists.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGTERM/SIGINT arrive as SDL_QUIT (SDL's own signal handlers), which
    // pollInput turns into INPUT_CLOSE. A close request of the window
    // (WM_DELETE_WINDOW, from the window manager or any other client) must
    // not become SDL_QUIT too: it is INPUT_CLOSEREQUEST, which a protected
    // saver refuses.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL's mouse capture grabs the pointer at a button press and, at the
    // release, sets the window's grabs to what SDL itself was asked for:
    // none, so it let go of the protected saver's grabs at every click. The
    // X server's own implicit grab does the capture's work during a press.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, Sdl.windowed || Sdl.host ? "1" : "0");
    // Only a real display will do: without this SDL falls back to its
    // off-screen driver when the X server cannot be reached, and the saver
    // would run unseen. SDL_VIDEODRIVER, when set, is the user's choice.
    const char* chosen = getenv("SDL_VIDEODRIVER");
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    char drivers[32] = "";
    if (!chosen || !*chosen) {
        if (x11 && *x11) strcat(drivers, "x11");
        if (wayland && *wayland) strcat(drivers, *drivers ? ",wayland" : "wayland");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, *drivers ? drivers : "x11,wayland");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        KeepError("SDL cannot start");
        size_t used = strlen(Sdl.error);
        if (x11 && *x11) snprintf(Sdl.error + used, sizeof Sdl.error - used, " (DISPLAY=%s)", x11);
        return 0;
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        KeepError("no desktop display mode");
        SDL_Quit();
        return 0;
    }
    // At most one presentation per refresh: the interval rounded up.
    int refresh = desktop.refresh_rate > 0 ? desktop.refresh_rate : 60;
    Sdl.frameInterval = (DWORD)((1000 + refresh - 1) / refresh);

    // a palette screen (SDL's mode of fewer bits than true colour): SDL's
    // windows of its PseudoColor visual
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!Sdl.host && driver && strcmp(driver, "x11") == 0 && SDL_BITSPERPIXEL(desktop.format) < 15 &&
        !X11ChooseVisual(Sdl.error, sizeof Sdl.error)) {
        SDL_Quit();
        return 0;
    }
    int w, h;
    Uint32 flags;
    Sdl.monitors = 1;
    Sdl.primary = {0, 0, desktop.w, desktop.h};
    if (Sdl.host) {
        // the host's window, as it is: its size is the screen's
        unsigned long xwindow = 0;
        if (!X11HostWindowCheck(Sdl.host == PLATFORM_HOST_ROOT, Sdl.hostId, &xwindow, Sdl.error, sizeof Sdl.error)) {
            SDL_Quit();
            return 0;
        }
        Sdl.window = SDL_CreateWindowFrom((const void*)(uintptr_t)xwindow);
        if (Sdl.window) {
            SDL_GetWindowSize(Sdl.window, &w, &h);
            Sdl.primary = {0, 0, w, h};
        }
    } else if (Sdl.windowed) {
        w = *width > 0 ? *width : 640;
        h = *height > 0 ? *height : 480;
        if (w > desktop.w) w = desktop.w;
        if (h > desktop.h) h = desktop.h;
        // hidden until it knows its size: that of the dialog it hosts
        // (SdlHostWindow), else the proposed one at the first presentation
        flags = SDL_WINDOW_HIDDEN;
        Sdl.window = SDL_CreateWindow("Moiray", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        DesktopWindowOpened();
    } else {
        // The saver covers every monitor: one window over the box that
        // holds them all (the screen's size is the box's), the primary
        // monitor's place in it kept for what is centred (primaryArea).
        SDL_Rect& box = Sdl.box;
        MonitorBox(&box, &Sdl.primary, &Sdl.monitors);
        w = box.w;
        h = box.h;
        flags = SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        // On an X server of its own the window is override-redirect, as
        // the established X lockers make theirs: no window manager frames
        // or stacks it, so its raise over menus and notifications is the
        // server's (x11/lock.cpp). Not on Xwayland, whose compositor gives
        // the keyboard and the full-screen state to managed windows only.
        int bypass = driver && strcmp(driver, "x11") == 0 && !SdlServerIsXwayland();
        // Managed, one monitor: the desktop's full-screen state, which
        // window managers keep above their panels; several: a plain
        // borderless window over the box, since that state covers one
        // monitor only. Override-redirect: the window is the box already,
        // and a request for the state, which no manager answers, would
        // only hold up the start while SDL waits for the answer.
        if (Sdl.monitors == 1 && !bypass) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (bypass) SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
        Sdl.window = SDL_CreateWindow("Moiray", box.x, box.y, w, h, flags);
        if (bypass) SDL_ResetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT);
    }
    if (!Sdl.window) {
        KeepError("no window");
        SDL_Quit();
        return 0;
    }
    // the X11 pieces (x11/) act on the window from now on, where it is on X11
    X11Attach(Sdl.window);
    if (Sdl.host) X11HostWindowWatch();
    // the display's mode as PlatformInit takes it (MOIRAY_DEPTH)
    const char* depth = getenv("MOIRAY_DEPTH");
    int shows = X11WindowShows(depth && strcmp(depth, "24") == 0, Sdl.error, sizeof Sdl.error);
    if (!shows) {
        X11Detach();
        SDL_DestroyWindow(Sdl.window);
        Sdl.window = 0;
        SDL_Quit();
        return 0;
    }
    Sdl.indexedScreen = shows == 2;
    if (!Sdl.windowed && !Sdl.host) {
        SDL_ShowCursor(SDL_DISABLE);
        SDL_RaiseWindow(Sdl.window);
        X11LockOpen(); // kept on top from now on
    }
    // Characters come from the layout and the input method (text_input.cpp).
    SdlTextInputOpen();

    Sdl.preferPalette = SdlPresentAsked() == SDL_PRESENT_SDL_PALETTE && !Sdl.indexedScreen;
    Sdl.surface = 0;
    Sdl.staging = 0;
    Sdl.indexed = 0;
    Sdl.fullPending = 1;
    Sdl.flushPending = 0;
    Sdl.presentedOnce = 0;
    Sdl.wayChosen = 0;
    Sdl.shown = !Sdl.windowed; // a host's window is mapped by the host
    Sdl.started = 1;
    *width = (INT)w;
    *height = (INT)h;
    return 1;
}

static void SdlClose() {
    if (!Sdl.started) return;
    if (Sdl.staging) SDL_FreeSurface(Sdl.staging);
    Sdl.staging = 0;
    if (Sdl.indexed) SDL_FreeSurface(Sdl.indexed);
    Sdl.indexed = 0;
    if (Sdl.window) {
        X11ShmClose(); // the shared memory goes while the connection is there to detach it
        if (Sdl.host) X11HostWindowRelease();
        X11LockClose();
        X11Ungrab();
        SdlTextInputClose();
        SDL_SetWindowKeyboardGrab(Sdl.window, SDL_FALSE);
        SDL_SetWindowMouseGrab(Sdl.window, SDL_FALSE);
        SDL_DestroyWindow(Sdl.window);
    }
    GrabWanted = GrabHeld = 0;
    Sdl.window = 0;
    Sdl.surface = 0;
    X11Detach();
    SDL_Quit();
    Sdl.started = 0;
}

// The window's top-left corner on the real screen (0, 0 for the saver
// window). The emulated screen is the window's area, so positions of the
// real pointer are turned into screen positions by taking it off.
static void WindowOrigin(int* x, int* y) {
    *x = 0;
    *y = 0;
    if (Sdl.window) SDL_GetWindowPosition(Sdl.window, x, y);
}

// ---- presentation -----------------------------------------------------------

static int ChoosePath(SDL_Surface* surface, const Display* d) {
    if (Sdl.preferPalette && d->mode != 24) return PRESENT_PALETTE;
    if (surface->format->format == SDL_PIXELFORMAT_XRGB8888 && surface->w == d->width && surface->h == d->height &&
        surface->pitch % 4 == 0)
        return PRESENT_CONVERT;
    return PRESENT_STAGED;
}

// The window surface, (re)taken when SDL replaced it (size change), and the
// way to it, chosen again each time (the direct conversion needs a surface
// of the display's very size).
static SDL_Surface* CurrentSurface(const Display* d) {
    SDL_Surface* surface = SDL_GetWindowSurface(Sdl.window);
    if (!surface) return 0;
    int path = ChoosePath(surface, d);
    if (surface != Sdl.surface || path != Sdl.path) {
        Sdl.surface = surface;
        Sdl.path = path;
        Sdl.fullPending = 1;
    }
    if (Sdl.path == PRESENT_STAGED && (!Sdl.staging || Sdl.staging->w != d->width || Sdl.staging->h != d->height)) {
        if (Sdl.staging) SDL_FreeSurface(Sdl.staging);
        Sdl.staging = SDL_CreateRGBSurfaceWithFormat(0, d->width, d->height, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!Sdl.staging) return 0;
        Sdl.fullPending = 1;
    }
    if (Sdl.path == PRESENT_PALETTE && (!Sdl.indexed || Sdl.indexed->pixels != d->indices)) {
        if (Sdl.indexed) SDL_FreeSurface(Sdl.indexed);
        Sdl.indexed =
            SDL_CreateRGBSurfaceWithFormatFrom(d->indices, d->width, d->height, 8, d->width, SDL_PIXELFORMAT_INDEX8);
        if (!Sdl.indexed) return 0;
        Sdl.fullPending = 1;
    }
    return surface;
}

// The system palette as the 8-bit surface's SDL palette.
static void LoadPalette(const Display* d) {
    SDL_Color colours[256];
    for (int i = 0; i < 256; i++) {
        uint32_t c = d->systemPalette[i];
        colours[i].r = (Uint8)(c >> 16);
        colours[i].g = (Uint8)(c >> 8);
        colours[i].b = (Uint8)c;
        colours[i].a = 255;
    }
    SDL_SetPaletteColors(Sdl.indexed->format->palette, colours, 0, 256);
}

// Rows [top, bottom) of the display into the window surface.
static void ConvertRows(SDL_Surface* surface, const Display* d, INT top, INT bottom) {
    if (Sdl.path == PRESENT_CONVERT) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        DisplayConvertXRGB((uint32_t*)surface->pixels, surface->pitch / 4, top, bottom);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        return;
    }
    SDL_Rect rows = {0, top, d->width, bottom - top};
    SDL_Rect target = rows;
    if (Sdl.path == PRESENT_PALETTE) {
        SDL_BlitSurface(Sdl.indexed, &rows, surface, &target);
        // the 8-bit surface is the display itself: the rates line goes on after
        if (surface->format->BytesPerPixel == 4 && (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0)) {
            DisplayDrawRates((uint32_t*)surface->pixels, surface->pitch / 4, top, bottom);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        }
        return;
    }
    DisplayConvertXRGB((uint32_t*)Sdl.staging->pixels, Sdl.staging->pitch / 4, top, bottom);
    SDL_BlitSurface(Sdl.staging, &rows, surface, &target);
}

static int ChangesPending(const Display* d) {
    return Sdl.fullPending || Sdl.flushPending || d->paletteChanged || d->dirtyTop < d->dirtyBottom;
}

// The shared-memory way (x11/shm.cpp): 0 not tried for this window yet, 1 in
// use, -1 not to be used with this window (refused, or not asked for).
static int ShmState;

// Whether this presentation goes through our shared memory, (re)made when
// the display's size changed. The first presentation after SdlOpen starts
// afresh: whatever an earlier window had went with its connection.
static int ShmReady(const Display* d) {
    int asked = SdlPresentAsked();
    if (!Sdl.wayChosen) {
        Sdl.wayChosen = 1;
        X11ShmForget();
        ShmState = (asked == SDL_PRESENT_SURFACE || asked == SDL_PRESENT_SDL_PALETTE) && !Sdl.indexedScreen ? -1 : 0;
        if (ShmState < 0) SdlPresentSay("SDL's window surface (MOIRAY_SDL_PRESENT)");
    }
    if (ShmState == 1) {
        int w, h, pitch;
        if (X11ShmPixels(&w, &h, &pitch) && w == d->width && h == d->height) return 1;
        X11ShmClose();
        ShmState = 0;
    }
    if (ShmState == 0) {
        // The palette in the colormap: for the full-screen saver window in
        // palette mode (its pictures move by their palette), where the
        // server surely shows it, or wherever MOIRAY_SDL_PRESENT=palette;
        // =shm keeps to true colour.
        int colormap = 0;
        if (!Sdl.windowed && !Sdl.host && d->mode == 8)
            colormap = asked == SDL_PRESENT_AUTO ? 1 : asked == SDL_PRESENT_PALETTE ? 2 : 0;
        if (colormap || Sdl.indexedScreen) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); // the server's word on colormaps
        ShmState = X11ShmOpen(d->width, d->height, colormap) ? 1 : -1;
        const char* window = Sdl.host ? "a host's window" : Sdl.windowed ? "the setup window" : "the saver window";
        if (!colormap && !Sdl.indexedScreen && ShmState == 1)
            SdlPresentSay("%s: %s (%s)", window, X11ShmWay(),
                          asked == SDL_PRESENT_SHM ? "MOIRAY_SDL_PRESENT=shm" : "the colormap is the saver window's");
        else
            SdlPresentSay("%s: %s", window, X11ShmWay());
        Sdl.fullPending = 1;
    }
    return ShmState == 1;
}

// Rows [top, bottom) into the shared memory and on their way to the server
// (as palette indices where the colormap holds the palette, else as true
// colours); whole: send the whole window (an exposure).
static void PresentShm(const Display* d, INT top, INT bottom, int whole) {
    int w, h, pitch;
    void* pixels = X11ShmPixels(&w, &h, &pitch);
    if (!pixels) return;
    if (top < bottom) {
        X11ShmSettle(); // the server is done with the pixels we are about to write
        const uint32_t* ramp = X11ShmPaletteRamp();
        if (X11ShmIndexed())
            for (INT y = top; y < bottom; y++)
                memcpy((BYTE*)pixels + (size_t)y * pitch, d->indices + (size_t)y * d->width, (size_t)d->width);
        else if (ramp)
            DisplayConvertThrough(ramp, (uint32_t*)pixels, pitch, top, bottom);
        else
            DisplayConvertXRGB((uint32_t*)pixels, pitch, top, bottom);
        X11ShmDeepen(top, bottom); // a window of 10 bits a channel
    }
    if (whole)
        X11ShmPut(0, d->height);
    else
        X11ShmPut(top, bottom);
}

static void PresentNow() {
    if (!Sdl.window || (Sdl.host && X11HostWindowGone())) return;
    if (!Sdl.shown) {
        SDL_ShowWindow(Sdl.window);
        Sdl.shown = 1;
        Sdl.fullPending = 1;
    }
    Display* d = DisplayGet();
    if (!d || !ChangesPending(d)) return;
    DWORD now = SdlTickCount();
    if (Sdl.presentedOnce && (DWORD)(now - Sdl.lastPresent) < Sdl.frameInterval) return; // wait() wakes us in time
    int shm = ShmReady(d);
    SDL_Surface* surface = shm ? 0 : CurrentSurface(d);
    if (!shm && !surface) return;

    INT top, bottom;
    int paletteChanged;
    DisplayTakeChanges(&top, &bottom, &paletteChanged);
    if (top < 0) top = 0;
    if (bottom > d->height) bottom = d->height;
    int full = Sdl.fullPending || paletteChanged;
    if (shm) {
        // a palette step in the colormap moves no pixel
        if (paletteChanged || Sdl.fullPending) X11ShmPaletteStore(d->systemPalette);
        if (Sdl.fullPending || (paletteChanged && !X11ShmPaletteRamp()))
            PresentShm(d, 0, d->height, 1);
        else
            PresentShm(d, top, bottom, Sdl.flushPending);
    } else if (full) {
        if (Sdl.path == PRESENT_PALETTE) LoadPalette(d);
        ConvertRows(surface, d, 0, d->height);
        SDL_UpdateWindowSurface(Sdl.window);
    } else if (top < bottom) {
        ConvertRows(surface, d, top, bottom);
        if (Sdl.flushPending) {
            SDL_UpdateWindowSurface(Sdl.window);
        } else {
            int h = bottom > surface->h ? surface->h - top : bottom - top;
            if (h > 0) {
                SDL_Rect rows = {0, top, surface->w, h};
                SDL_UpdateWindowSurfaceRects(Sdl.window, &rows, 1);
            }
        }
    } else {
        SDL_UpdateWindowSurface(Sdl.window);
    }
    Sdl.fullPending = 0;
    Sdl.flushPending = 0;
    Sdl.presentedOnce = 1;
    PumpDue = 1; // a reply of the server was waited for (SDL's update, our settling): events may have come with it
    Sdl.lastPresent = now;
}

// ---- input ------------------------------------------------------------------

static int Translate(const SDL_Event* e, InputEvent* out) {
    memset(out, 0, sizeof *out);
    switch (e->type) {
    case SDL_QUIT: out->kind = INPUT_CLOSE; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->kind = e->type == SDL_KEYDOWN ? INPUT_KEYDOWN : INPUT_KEYUP;
        out->vk = SdlVirtualKey(&e->key.keysym);
        // AltGr chooses characters; it is no Alt key (the core's WM_SYSKEYDOWN)
        if (e->key.keysym.scancode == SDL_SCANCODE_RALT && SdlRightAltIsAltGr()) out->vk = 0xFF;
        out->scan = SdlScanCode(e->key.keysym.scancode);
        SdlTextInputKey(&e->key);
        break;
    case SDL_TEXTINPUT:
        if (!SdlTextInputEvent(e, out)) return 0;
        break;
    case SDL_KEYMAPCHANGED: SdlKeymapChanged(); return 0;
    case SDL_MOUSEMOTION:
        // The emulated screen is the window's area: positions in the window
        // are screen positions (the same in the full-screen saver window).
        CursorKnown = 0;
        out->kind = INPUT_MOUSEMOVE;
        out->x = (INT)e->motion.x;
        out->y = (INT)e->motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        switch (e->button.button) {
        case SDL_BUTTON_LEFT: out->button = 0; break;
        case SDL_BUTTON_MIDDLE: out->button = 1; break;
        case SDL_BUTTON_RIGHT: out->button = 2; break;
        default: return 0; // the system knows three buttons
        }
        out->kind = e->type == SDL_MOUSEBUTTONDOWN ? INPUT_BUTTONDOWN : INPUT_BUTTONUP;
        out->x = (INT)e->button.x;
        out->y = (INT)e->button.y;
        break;
    case SDL_SYSWMEVENT:
        // another colormap was installed in the window's place, or ours again
        if (X11ShmWindowEvent(e->syswm.msg)) Sdl.fullPending = 1;
        if (X11LockWindowEvent(e->syswm.msg)) ScreenChanged = 1;
        if (Sdl.host) X11HostWindowEvent(e->syswm.msg);
        return 0;
    case SDL_WINDOWEVENT:
        switch (e->window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->kind = INPUT_ACTIVATE;
            if (X11ShmPaletteReclaim()) Sdl.fullPending = 1;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: out->kind = INPUT_DEACTIVATE; break;
        case SDL_WINDOWEVENT_CLOSE: out->kind = INPUT_CLOSEREQUEST; break;
        case SDL_WINDOWEVENT_EXPOSED: Sdl.flushPending = 1; return 0;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Sdl.fullPending = 1;
            // a host resized its window, a person the desktop window, or
            // the saver window follows the monitors (FollowScreen): the
            // screen follows
            if ((Sdl.windowed && !DesktopWindow) || e->window.data1 <= 0 || e->window.data2 <= 0) return 0;
            out->kind = INPUT_RESIZE;
            out->x = (INT)e->window.data1;
            out->y = (INT)e->window.data2;
            break;
        default: return 0;
        }
        break;
    default: return 0;
    }
    out->time = SdlTickCount();
    return 1;
}

// Event pumping and the pointer query cost system calls and, for the
// query, a round trip to the server; the core asks for input and for the
// pointer (the position of every message) far more often than anything can
// change while the saver runs its 1 ms timer. So:
// - events are pumped when the connection had something to read, after
//   our own requests that read replies (presentation, pointer query, warp),
//   and in any case every PumpInterval ms;
// - the pointer's position is asked again after pointer events or a warp,
//   and in any case every CursorInterval ms.
enum { PumpInterval = 20, CursorInterval = 100 };
// A grab that was refused is asked for again every GrabRetryInterval ms; one
// that is held is asked for again every GrabKeepInterval ms, and at once
// after a pump in which SDL saw the focus change: SDL then lets the X grabs
// go, since it does not know of grabs it did not make.
enum { GrabRetryInterval = 100, GrabKeepInterval = 1000 };

static void Pump(DWORD now) {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    SDL_PumpEvents();
    // SDL set the window's grabs to its own idea of them (none) if it saw
    // the focus come or go: they are asked for again before anything else.
    if (SDL_GetKeyboardFocus() != focus) GrabAgain(now);
    PumpDue = 0;
    FlushDue = 1;
    LastPump = now;
    if (SDL_PeepEvents(0, 1, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) > 0) CursorKnown = 0;
}

// The screen changed its size or its monitors: the saver window is made
// to cover the box of the monitors as they are now, as SdlOpen made it (a
// new size comes back as SDL's size-changed event, INPUT_RESIZE). When the
// primary monitor moved and the box kept its size, INPUT_RESIZE of the same
// size is given here, for what is centred on it. 1 when event was filled.
static int FollowScreen(InputEvent* event, DWORD now) {
    SDL_Rect box, primary;
    int count;
    if (!X11LockMonitors(&box, &primary, &count) || box.w <= 0 || box.h <= 0) return 0;
    int placed = !SDL_RectEquals(&box, &Sdl.box);
    int sized = box.w != Sdl.box.w || box.h != Sdl.box.h;
    int primaryMoved = !SDL_RectEquals(&primary, &Sdl.primary) || count != Sdl.monitors;
    Sdl.box = box;
    Sdl.primary = primary;
    Sdl.monitors = count;
    if (placed) X11LockCover(&box);
    PumpDue = 1;
    if (sized || !primaryMoved) return 0;
    memset(event, 0, sizeof *event);
    event->kind = INPUT_RESIZE;
    event->x = (INT)box.w;
    event->y = (INT)box.h;
    event->time = now;
    return 1;
}

static int SdlPollInput(InputEvent* event) {
    if (!Sdl.window) return 0;
    DWORD now = SdlTickCount();
    if (PumpDue || (DWORD)(now - LastPump) >= PumpInterval) Pump(now);
    if (GrabWanted && (DWORD)(now - GrabAsked) >= (GrabHeld ? GrabKeepInterval : GrabRetryInterval)) GrabAgain(now);
    if (X11LockKeepOnTop(now)) PumpDue = 1;
    if (!Sdl.host && X11ShmPaletteKeep(now)) Sdl.fullPending = 1; // a host's colormaps are the host's
    if (ScreenChanged) {
        ScreenChanged = 0;
        if (FollowScreen(event, now)) return 1;
    }
    if (Sdl.host && !HostGoneSaid && X11HostWindowGone()) {
        // the host destroyed its window: the run ends as on SIGTERM
        HostGoneSaid = 1;
        memset(event, 0, sizeof *event);
        event->kind = INPUT_CLOSE;
        event->time = now;
        return 1;
    }
    if (SdlTextInputPending(event)) return 1;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (Translate(&e, event)) return 1;
    }
    return 0;
}

// The core asks to present just before it works out how long it may wait,
// and a presentation of the whole screen takes a millisecond or two: a 1 ms
// timer would come due in between. So the work is done at the start of the
// wait, whose time left is reckoned after it.
static int PresentRequested;

static void SdlPresent() { PresentRequested = 1; }

static int SdlWait(DWORD deadline, int hasDeadline) {
    if (!Sdl.window) return 0;
    if (PresentRequested) {
        PresentRequested = 0;
        PresentNow();
    }
    DWORD now = SdlTickCount();
    int timeout = -1;
    if (hasDeadline) {
        int32_t left = (int32_t)(deadline - now);
        timeout = left > 0 ? left : 0;
    }
    // A presentation held back by the frame limit is due at the next frame.
    Display* d = DisplayGet();
    if (d && ChangesPending(d) && Sdl.presentedOnce) {
        int32_t frame = (int32_t)(Sdl.lastPresent + Sdl.frameInterval - now);
        if (frame < 0) frame = 0;
        if (timeout < 0 || frame < timeout) timeout = frame;
    }
    // Whatever the X library has read already must be in SDL's queue before
    // we sleep on the connection.
    if (PumpDue) Pump(now);
    if (SDL_PeepEvents(0, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return 1;
    if (timeout == 0) return 1;
    // A signal that arrived between the pump and the sleep is only noticed
    // at the next pump: bound the sleep so that it is.
    if (timeout < 0 || timeout > 100) timeout = 100;
    int ready = X11ConnectionWait(timeout, FlushDue);
    FlushDue = 0;
    if (ready < 0) {
        // no connection of our own to wait on (not X11): SDL's wait
        SDL_WaitEventTimeout(0, timeout);
        PumpDue = 1;
    } else if (ready > 0) {
        PumpDue = 1; // input, or a signal (SIGTERM becomes SDL_QUIT at the pump)
    } else {
        LastPump = SdlTickCount(); // nothing came: as good as a pump
    }
    return 1;
}

// ---- cursor and grab --------------------------------------------------------

static int SdlWarpCursor(INT x, INT y) {
    if (!Sdl.window || Sdl.host) return 0; // the pointer is the host's
    int ox, oy;
    WindowOrigin(&ox, &oy);
    int moved = SDL_WarpMouseGlobal(x + ox, y + oy) == 0 ? 1 : 0;
    CursorKnown = 0;
    PumpDue = 1;
    return moved;
}

static int SdlQueryCursor(INT* x, INT* y) {
    if (!Sdl.window) return 0;
    DWORD now = SdlTickCount();
    if (!CursorKnown || (DWORD)(now - CursorAsked) >= CursorInterval) {
        int gx, gy, ox, oy;
        if (X11PointerQuery(&gx, &gy)) {
            PumpDue = 1; // the reply may have brought events with it
        } else {
            SDL_GetGlobalMouseState(&gx, &gy);
        }
        WindowOrigin(&ox, &oy);
        CursorX = gx - ox;
        CursorY = gy - oy;
        CursorKnown = 1;
        CursorAsked = now;
    }
    *x = (INT)CursorX;
    *y = (INT)CursorY;
    return 1;
}

// On X11 the grab is the server's own (X11Grab), so that a refusal is
// known and asking again is cheap; elsewhere SDL's window grab, which says
// nothing of its outcome and is taken as held.
static int GrabNow() {
    int held = X11Grab();
    if (held >= 0) return held;
    SDL_SetWindowMouseGrab(Sdl.window, SDL_TRUE);
    SDL_SetWindowKeyboardGrab(Sdl.window, SDL_TRUE);
    return 1;
}

static void GrabAgain(DWORD now) {
    if (!GrabWanted || !Sdl.window) return;
    GrabHeld = GrabNow();
    GrabAsked = now;
}

static int SdlSetGrab(int on) {
    if (Sdl.host) return 1; // the host holds the input and locks
    if (!Sdl.window) return on ? 0 : 1;
    PumpDue = 1;
    GrabWanted = on ? 1 : 0;
    X11LockFocusNotices(!on);
    if (!on) {
        X11Ungrab();
        SDL_SetWindowMouseGrab(Sdl.window, SDL_FALSE);
        SDL_SetWindowKeyboardGrab(Sdl.window, SDL_FALSE);
        GrabHeld = 0;
        return 1;
    }
    GrabAgain(SdlTickCount());
    return GrabHeld;
}

// SetCursor chose an arrow (1) or no cursor (0) for the window under the pointer.
static void SdlShowPointer(int shown) {
    if (Sdl.window && !Sdl.host) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// While a finished image is shown only its colours move, a few times a
// second at the default rate; waking every millisecond for that costs more
// CPU than everything else the saver does. So short timers run every
// IdleTimerPeriod ms while the picture stands still (see the timers). A
// palette step then comes at most that much after it is due: the default
// rate's 63 ms steps still come every 64 ms, the fastest rates step every
// 8 ms instead of every 1 or 2 (the system this saver was made for
// delivered its timers every 55 ms).
enum { IdleTimerPeriod = 8 };

// The screen's dots per inch: the X server's Xft.dpi resource, else SDL's
// vertical DPI of the window's display when it lies from 48 to 960, else 0.
static int SdlDpi() {
    if (!Sdl.window) return 0;
    int dpi = X11XftDpi();
    if (dpi) return dpi;
    float diagonal, horizontal, vertical;
    int index = SDL_GetWindowDisplayIndex(Sdl.window);
    if (index >= 0 && SDL_GetDisplayDPI(index, &diagonal, &horizontal, &vertical) == 0 && vertical >= 48 &&
        vertical <= 960)
        return (int)(vertical + 0.5f);
    return 0;
}

// The X server's bell (none elsewhere).
static void SdlBell(UINT) { X11Bell(); }

// ---- clipboard ----------------------------------------------------------------
// SDL's clipboard holds UTF-8; the platform's text is Windows-1252
// (kernel/clipboard_text.cpp converts both ways).

static int SdlSetClipboard(const char* text) {
    if (!Sdl.window || !text) return 0;
    char* utf8 = (char*)malloc(3 * strlen(text) + 1);
    if (!utf8) return 0;
    utf8[PlatformClipboardBytes(text, 0, utf8)] = 0;
    int ok = SDL_SetClipboardText(utf8) == 0;
    free(utf8);
    return ok;
}

static int SdlGetClipboard(char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = 0;
    if (!Sdl.window || !SDL_HasClipboardText()) return 0;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return 0;
    int n = PlatformClipboardText(utf8, strlen(utf8), 0, buffer, capacity);
    SDL_free(utf8);
    return n;
}

// ---- the setup dialog as a desktop window --------------------------------------------
// The windowed window takes the dialog's size and caption and shows it
// centred on the primary monitor; the window manager's frame and title bar
// are the dialog's from now on. The full-screen window hosts nothing.
// The primary monitor's box on the desktop; in windowed mode the part of it
// that the desktop's panels leave free.
static int PrimaryMonitor(SDL_Rect* box) {
    if (Sdl.windowed && SDL_GetDisplayUsableBounds(0, box) == 0 && box->w > 0 && box->h > 0) return 1;
    return SDL_GetDisplayBounds(0, box) == 0 && box->w > 0 && box->h > 0;
}

static int SdlHostWindow(INT width, INT height, const char* title) {
    if (!Sdl.window || !Sdl.windowed || width <= 0 || height <= 0) return 0;
    SDL_SetWindowTitle(Sdl.window, title);
    SDL_SetWindowSize(Sdl.window, width, height);
    // centred on the primary monitor; a window larger than the monitor on
    // an axis starts at the monitor's edge there, so that its top-left
    // corner (the dialog's caption, its first controls) is on the screen
    SDL_Rect monitor;
    int x = SDL_WINDOWPOS_CENTERED_DISPLAY(0), y = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
    if (PrimaryMonitor(&monitor)) {
        if (width > monitor.w) x = monitor.x;
        if (height > monitor.h) y = monitor.y;
    }
    SDL_SetWindowPosition(Sdl.window, x, y);
    SDL_ShowWindow(Sdl.window);
    SDL_RaiseWindow(Sdl.window);
    Sdl.shown = 1;
    Sdl.fullPending = 1;
    PumpDue = 1;
    CursorKnown = 0; // the window moved under the pointer
    return 1;
}

// The primary monitor's area while the saver window covers several.
static int SdlPrimaryArea(INT* x, INT* y, INT* width, INT* height) {
    if (!Sdl.window || Sdl.host || Sdl.windowed || Sdl.monitors < 2) return 0;
    *x = (INT)Sdl.primary.x;
    *y = (INT)Sdl.primary.y;
    *width = (INT)Sdl.primary.w;
    *height = (INT)Sdl.primary.h;
    return 1;
}

// The primary monitor's size, for the dialogs' DPI cap: in setup mode its
// part that the panels leave free, else all of it (the saver covers them).
static int SdlMonitorSize(INT* width, INT* height) {
    SDL_Rect monitor;
    if (!Sdl.started || !PrimaryMonitor(&monitor)) return 0;
    *width = (INT)monitor.w;
    *height = (INT)monitor.h;
    return 1;
}

// unlockSession 0: an X11 grab ends with the program; textInput 1: the
// characters come from SDL's text input (text_input.cpp).
static const Backend SdlBackendRecord = {
    .name = "sdl",
    .open = SdlOpen,
    .close = SdlClose,
    .tickCount = SdlTickCount,
    .pollInput = SdlPollInput,
    .wait = SdlWait,
    .present = SdlPresent,
    .warpCursor = SdlWarpCursor,
    .queryCursor = SdlQueryCursor,
    .setGrab = SdlSetGrab,
    .dpi = SdlDpi,
    .idleTimerPeriod = IdleTimerPeriod,
    .setClipboard = SdlSetClipboard,
    .getClipboard = SdlGetClipboard,
    .showHelp = DesktopShowHelp,
    .showPointer = SdlShowPointer,
    .hostWindow = SdlHostWindow,
    .primaryArea = SdlPrimaryArea,
    .unlockSession = 0,
    .monitorSize = SdlMonitorSize,
    .textInput = 1,
    .bell = SdlBell,
};

const Backend* SdlBackend() { return &SdlBackendRecord; }
