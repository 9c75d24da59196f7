// The visual SDL's windows get on the X server, whether the window can show
// the saver's colours, and whether the saver's palette in a DirectColor
// colormap surely reaches the monitor (MOIRAY_SDL_PRESENT=auto's verdict,
// asked by shm.cpp).
//
// The colormap way (shm.cpp) moves no pixel for a palette step, but the
// server says nothing when its colormap never reaches the monitor, and then
// the picture is grey ramps (the palette indices shown as colours). Xorg
// loads an installed colormap into every CRTC's colour table of its real
// display drivers (1.20 and later: modesetting, amdgpu, radeon, intel,
// nouveau on one GPU); elsewhere it is lost on the way. So `auto`, the
// default, takes the colormap way only where the server shows that it is
// one of those: RandR providers (only Xorg's real drivers make them: Xvfb,
// Xvnc, Xwayland, xorgxrdp, Xephyr and XWin have none), every monitor on
// one provider (a second GPU's monitors get the first one's image without
// its colour tables), no monitor of a virtual machine's (their outputs are
// named Virtual-1 and so on), and, on a local display, no card whose driver
// is known not to take it (the table below).
//
// An 8-bit screen (PseudoColor) has no true colour to fall back on: the
// window gets the screen's 8-bit PseudoColor visual, its pixels are the
// palette indices and a colormap of its own holds the system palette, as a
// palette display held it in its colour table (shm.cpp again).
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "platform/sdl/x11/x11_internal.h"

// The graphics drivers of the Linux kernel whose display is known not to
// show an X colormap, or very likely not to: the image goes elsewhere than
// through a CRTC's colour table of the machine's own, or the driver has
// no such table for Xorg to load.
static const struct {
    const char* driver;
    const char* why;
} ColourlessDrivers[] = {
    {"virtio_gpu", "a virtual machine's GPU (QEMU, KVM): the host shows its framebuffer"},
    {"qxl", "a virtual machine's GPU (QEMU with SPICE): the host shows its framebuffer"},
    {"bochs-drm", "a virtual machine's display (QEMU's standard VGA): no colour table"},
    {"bochs", "a virtual machine's display (QEMU's standard VGA): no colour table"},
    {"cirrus", "a virtual machine's display (QEMU's Cirrus VGA): no colour table"},
    {"vboxvideo", "a virtual machine's GPU (VirtualBox): the host shows its framebuffer"},
    {"vmwgfx", "a virtual machine's GPU (VMware): the host shows its framebuffer"},
    {"hyperv_drm", "a virtual machine's display (Hyper-V): the host shows its framebuffer"},
    {"simpledrm", "the firmware's framebuffer: no colour table"},
    {"evdi", "a DisplayLink USB dock: the image is compressed and sent over USB"},
    {"udl", "a DisplayLink USB adapter: the image is compressed and sent over USB"},
    {"vc4", "the Raspberry Pi's display: its colour tables do not take a colormap"},
};

// The driver of a card in sysfs (MOIRAY_SYSFS stands for /sys, for the
// tests) that is one of the table, or 0.
static int ColourlessCard(char* why, size_t size) {
    const char* sysfs = getenv("MOIRAY_SYSFS");
    char path[512];
    if ((size_t)snprintf(path, sizeof path, "%s/class/drm", sysfs && *sysfs ? sysfs : "/sys") >= sizeof path) return 0;
    DIR* dir = opendir(path);
    if (!dir) return 0;
    int found = 0;
    struct dirent* entry;
    while (!found && (entry = readdir(dir)) != 0) {
        // card0, card1, ... (not their connectors card0-HDMI-A-1 nor renderD128)
        const char* name = entry->d_name;
        if (strncmp(name, "card", 4) != 0 || !name[4] || strspn(name + 4, "0123456789") != strlen(name + 4)) continue;
        char link[1024], target[512];
        if ((size_t)snprintf(link, sizeof link, "%s/%s/device/driver", path, name) >= sizeof link) continue;
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        const char* driver = strrchr(target, '/') ? strrchr(target, '/') + 1 : target;
        for (const auto& d : ColourlessDrivers) {
            if (strcmp(driver, d.driver) != 0) continue;
            snprintf(why, size, "%s is driven by %s, %s", name, d.driver, d.why);
            found = 1;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The provider whose CRTCs include crtc, -1 when none, -2 when several do.
static int ProviderOf(::Display* display, XRRScreenResources* screen, XRRProviderResources* providers, RRCrtc crtc) {
    int owner = -1;
    for (int p = 0; p < providers->nproviders; p++) {
        XRRProviderInfo* info = XRRGetProviderInfo(display, screen, providers->providers[p]);
        if (!info) continue;
        for (int c = 0; c < info->ncrtcs; c++)
            if (info->crtcs[c] == crtc) owner = owner == -1 ? p : -2;
        XRRFreeProviderInfo(info);
    }
    return owner;
}

// The monitors' side of the verdict: 1 when they all pass, else 0 with why.
static int MonitorsPass(::Display* display, Window root, XRRProviderResources* providers, char* why, size_t size) {
    XRRScreenResources* screen = XRRGetScreenResourcesCurrent(display, root);
    if (!screen) {
        snprintf(why, size, "the X server does not list its CRTCs");
        return 0;
    }
    int pass = 1, active = 0, first = -1;
    for (int c = 0; pass && c < screen->ncrtc; c++) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, screen, screen->crtcs[c]);
        if (!crtc) continue;
        if (crtc->mode != None && crtc->noutput > 0) {
            active++;
            int owner = ProviderOf(display, screen, providers, screen->crtcs[c]);
            if (owner < 0 || (first >= 0 && owner != first)) {
                snprintf(why, size, "the monitors are not all on one RandR provider (a second GPU)");
                pass = 0;
            }
            first = owner;
            for (int o = 0; pass && o < crtc->noutput; o++) {
                XRROutputInfo* output = XRRGetOutputInfo(display, screen, crtc->outputs[o]);
                if (output && strncmp(output->name, "Virtual-", 8) == 0) {
                    snprintf(why, size, "a monitor is named %s, a virtual machine's display", output->name);
                    pass = 0;
                }
                if (output) XRRFreeOutputInfo(output);
            }
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(screen);
    if (pass && !active) {
        snprintf(why, size, "no CRTC of the X server shows anything");
        pass = 0;
    }
    return pass;
}

int X11ColormapReachesScreen(::Display* display, int screen, char* why, size_t size) {
    XVisualInfo direct;
    if (!XMatchVisualInfo(display, screen, 24, DirectColor, &direct)) {
        snprintf(why, size, "the X server has no 24-bit DirectColor visual");
        return 0;
    }
    int event, error, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 104) {
        snprintf(why, size, "the X server has no RandR 1.4, whose providers name its display drivers");
        return 0;
    }
    Window root = RootWindow(display, screen);
    XRRProviderResources* providers = XRRGetProviderResources(display, root);
    if (!providers || providers->nproviders == 0) {
        snprintf(why, size,
                 "the X server has no RandR providers, as Xorg's display drivers have (Xvfb, Xvnc, Xwayland, "
                 "xorgxrdp, Xephyr, XWin have none)");
        if (providers) XRRFreeProviderResources(providers);
        return 0;
    }
    int pass = MonitorsPass(display, root, providers, why, size);
    XRRFreeProviderResources(providers);
    if (!pass) return 0;
    // the card's driver, where the server is on this machine
    const char* name = DisplayString(display);
    int local = name && (name[0] == ':' || strncmp(name, "unix:", 5) == 0);
    if (local && ColourlessCard(why, size)) return 0;
    snprintf(why, size, "a real display driver on one GPU (RandR providers, no virtual monitor%s)",
             local ? ", no card of a virtual machine or USB dock" : "");
    return 1;
}

// ---- the window's visual ------------------------------------------------------

static const char* ClassName(int c) {
    static const char* const names[] = {"StaticGray",  "GrayScale", "StaticColor",
                                        "PseudoColor", "TrueColor", "DirectColor"};
    return c >= 0 && c < 6 ? names[c] : "unknown";
}

static int ShowsTrueColour(const Visual* visual, int depth) {
    return depth >= 15 && (visual->c_class == TrueColor || visual->c_class == DirectColor);
}

static int ShowsIndices(const Visual* visual, int depth) {
    return depth == 8 && visual->c_class == PseudoColor && visual->map_entries >= 256;
}

int X11ChooseVisual(char* error, size_t size) {
    ::Display* display = X11CheckOpen();
    if (!display) return 1; // SDL says why it cannot start
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    int ok = 1;
    if (!ShowsTrueColour(visual, depth)) {
        // a palette screen: its PseudoColor visual (SDL would take its
        // DirectColor one of 3 bits a channel), else a true-colour one
        XVisualInfo info;
        int found = XMatchVisualInfo(display, screen, 8, PseudoColor, &info) && info.colormap_size >= 256;
        for (int d = 32; !found && d >= 15; d--) found = XMatchVisualInfo(display, screen, d, TrueColor, &info);
        if (found) {
            char id[32];
            snprintf(id, sizeof id, "0x%lx", (unsigned long)info.visualid);
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
        } else {
            snprintf(error, size,
                     "the X server's screen is %d-bit %s, and has neither true colour (15 bits or more) nor "
                     "8-bit PseudoColor to show the saver's colours",
                     depth, ClassName(visual->c_class));
            ok = 0;
        }
    }
    X11CheckClose(display);
    return ok;
}

int X11WindowShows(int trueColour, char* error, size_t size) {
    if (!X11.display) return 1; // SDL's own way
    XWindowAttributes a;
    if (!XGetWindowAttributes(X11.display, X11.window, &a) || !a.visual) return 1;
    if (ShowsTrueColour(a.visual, a.depth)) return 1;
    if (ShowsIndices(a.visual, a.depth) && !trueColour) return 2;
    if (ShowsIndices(a.visual, a.depth))
        snprintf(error, size,
                 "the window is 8-bit PseudoColor, which shows 256 colours at a time, and MOIRAY_DEPTH=24 asks "
                 "for true colour (use MOIRAY_DEPTH=8 or 4)");
    else
        snprintf(error, size, "the window is %d-bit %s, in which the saver's colours cannot be shown", a.depth,
                 ClassName(a.visual->c_class));
    return 0;
}
