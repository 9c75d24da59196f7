// The X server's screen for x11_present_check (screen.h).
#include "x11/present_check/screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <map>
#include <vector>

// Watches and nudges the X server over a connection separate from the one the tested program draws
// through, so a picture read here is what the server holds. ScreenOpen comes first; without a
// connection the other calls return 0 or do nothing. Reading the screen and checking an
// installation both go by the colormap that is installed at that moment, while moving the focus
// and restoring the program's colormap both start from the topmost child of the root window.
static Display* Connection;
static Window Owner; // holds the compositing manager's selection (ScreenPoseAsCompositor)

int ScreenOpen() {
    Connection = XOpenDisplay(0);
    return Connection != 0;
}

void ScreenClose() {
    // Closing the connection also destroys the window made on it, which ends a pose, so Owner only
    // needs clearing.
    if (Connection) XCloseDisplay(Connection);
    Connection = 0;
    Owner = 0;
}

// The colormap the screen is seen through now: the installed one (Xvfb
// installs one at a time, as a display with one colour table does).
static Colormap Installed() {
    int count = 0;
    Colormap* maps = XListInstalledColormaps(Connection, DefaultRootWindow(Connection), &count);
    Colormap map = count > 0 ? maps[0] : DefaultColormap(Connection, DefaultScreen(Connection));
    if (maps) XFree(maps);
    return map;
}

int ScreenRead(uint32_t* out, int width, int height, uint32_t* raw) {
    if (!Connection) return 0;
    // The rectangle must lie within the root window: otherwise the server raises an X error, which
    // by default ends the process.
    XImage* image = XGetImage(Connection, DefaultRootWindow(Connection), 0, 0, (unsigned)width, (unsigned)height,
                              AllPlanes, ZPixmap);
    if (!image) return 0;
    // Distinct pixel values are gathered first, so one query fetches all the colours instead of
    // one query per pixel.
    std::map<unsigned long, uint32_t> seen;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) seen[XGetPixel(image, x, y)] = 0;
    std::vector<XColor> cells;
    for (auto& s : seen) {
        XColor c = {};
        c.pixel = s.first;
        cells.push_back(c);
    }
    XQueryColors(Connection, Installed(), cells.data(), (int)cells.size());
    // X colour channels have 16 bits and the upper 8 are kept: a red of 0xABCD becomes 0xAB in
    // bits 16 to 23.
    for (const XColor& c : cells)
        seen[c.pixel] = (uint32_t)(c.red >> 8) << 16 | (uint32_t)(c.green >> 8) << 8 | (uint32_t)(c.blue >> 8);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            out[(size_t)y * width + x] = seen[pixel];
            if (raw) raw[(size_t)y * width + x] = (uint32_t)(pixel & 0xFFFFFF);
        }
    XDestroyImage(image);
    return 1;
}

// The program's window: the root window's top child.
static Window ProgramWindow() {
    Window root = DefaultRootWindow(Connection), parent, *children = 0, top = 0;
    unsigned count = 0;
    if (!XQueryTree(Connection, root, &root, &parent, &children, &count)) return 0;
    // XQueryTree lists children from the bottom of the stack to the top, so the last one is
    // topmost.
    if (count > 0) top = children[count - 1];
    if (children) XFree(children);
    return top;
}

int ScreenFocusWindow(int on) {
    if (!Connection) return 0;
    Window to = on ? ProgramWindow() : DefaultRootWindow(Connection);
    if (!to) return 0;
    XSetInputFocus(Connection, to, RevertToPointerRoot, CurrentTime);
    // Wait until the server has handled the request, since the caller goes on to watch its effect
    // through another connection.
    XSync(Connection, False);
    return 1;
}

int ScreenInstallDefault(int on) {
    if (!Connection) return 0;
    Colormap map = DefaultColormap(Connection, DefaultScreen(Connection));
    if (!on) {
        // the colormap of the program's window
        XWindowAttributes a;
        Window window = ProgramWindow();
        if (!window || !XGetWindowAttributes(Connection, window, &a)) return 0;
        map = a.colormap;
    }
    XInstallColormap(Connection, map);
    XSync(Connection, False);
    return Installed() == map;
}

void ScreenStopPosing() {
    if (!Connection || !Owner) return;
    XDestroyWindow(Connection, Owner); // the selection has no owner from now on
    XSync(Connection, False);
    Owner = 0;
}

int ScreenPoseAsCompositor() {
    if (!Connection) return 0;
    char name[32];
    snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(Connection));
    Atom selection = XInternAtom(Connection, name, False);
    Owner = XCreateSimpleWindow(Connection, DefaultRootWindow(Connection), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(Connection, selection, Owner, CurrentTime);
    XSync(Connection, False);
    // XSetSelectionOwner reports no outcome, so the server is asked who owns the selection now.
    return XGetSelectionOwner(Connection, selection) == Owner;
}
