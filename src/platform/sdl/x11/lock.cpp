// The full-screen saver window on an X server: kept above every other
// window, and told when the screen changes its size or its monitors.
//
// Nothing keeps a window above the others that are mapped after it: without
// a window manager any new window, and under one an override-redirect
// window (menus, tooltips, notifications), is drawn over the saver, and
// over its unlock prompt, which is drawn inside the saver window. So, as the
// established X lockers do, the window is raised again whenever something
// covers it. The server says so two ways: VisibilityNotify on the window,
// and, on the root window, the map or restack of any of its children (which
// come under a compositing manager too); for the latter the stacking order
// is looked at first, since most such changes happen below the saver. Raises come at
// most every RaiseInterval ms, so that two programs that both insist on the
// top cost little.
//
// A window manager's window is raised only as far as the manager lets it:
// openbox keeps the windows it manages below the override-redirect ones.
// So the back end makes the saver window override-redirect too, on an X
// server of its own (not on Xwayland), and its raise is the server's. No
// window manager gives such a window the keyboard focus, and one gives it
// to each new window it manages: the window takes the focus when it opens,
// when it is raised and after any window was mapped. The keys of an
// unprotected saver go to the focused window (a protected one holds the
// keyboard grab), and SDL's focus, which follows the server's, is the
// program's activation, without which its windows take no keys. Its
// colormap is installed by no window manager either: shm.cpp puts it
// back.
//
// SDL sets the window's grabs to its own idea of them (none) whenever it
// sees the keyboard focus come or go, and any client may move the focus
// (XSetInputFocus), a window manager does so for a new window: SDL would let
// the protected saver's grabs go. So while they are wanted our connection
// takes no focus notices for the window: SDL never sees the focus change.
//
// SDL (2.26) reads the monitors once, at the start, and knows nothing of a
// change of a monitor's mode or of the screen's size: the monitors are
// measured here, through RandR, when the server says the screen changed
// (RandR's notices, the root window's new size), and the window is made to
// cover their box again.
#include <cstring>

#include <X11/extensions/Xrandr.h>

#include "platform/sdl/x11/x11_internal.h"

enum { RaiseInterval = 50 };

struct LockWatch {
    Display* display; // SDL's connection
    Window window;    // the saver window
    Window root;
    Window top;       // the root's child that holds the window (its frame under a window manager); 0: to be found
    int randr;        // the server has RandR 1.2 or later
    int randrEvent;   // RandR's first event number
    int lookPending;  // a window was mapped or restacked: look whether it covers the saver
    int raisePending; // something covers the saver
    int bypass;       // override-redirect: no window manager stacks it or gives it the focus
    int focusPending; // bypass: a window was mapped, which a window manager may have given the focus
    DWORD raised;     // when it was last raised
};

static LockWatch Lock;

static int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The keyboard focus to the override-redirect window (see the top of the
// file), when another has it. Errors are the caller's handler's (the window
// may be unmapped meanwhile).
static void TakeFocus() {
    Window focus;
    int revert;
    XGetInputFocus(Lock.display, &focus, &revert);
    if (focus != Lock.window) XSetInputFocus(Lock.display, Lock.window, RevertToParent, CurrentTime);
}

void X11LockOpen() {
    memset(&Lock, 0, sizeof Lock);
    if (!X11.display) return;
    Display* display = X11.display;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, X11.window, &a)) return;
    Lock.display = display;
    Lock.window = X11.window;
    Lock.root = a.root;
    Lock.bypass = a.override_redirect;
    // our connection's interest added to what SDL (and shm.cpp) asked
    XSelectInput(display, Lock.window, a.your_event_mask | VisibilityChangeMask);
    XWindowAttributes r;
    if (XGetWindowAttributes(display, Lock.root, &r))
        XSelectInput(display, Lock.root, r.your_event_mask | SubstructureNotifyMask | StructureNotifyMask);
    int error, major = 0, minor = 0;
    if (XRRQueryExtension(display, &Lock.randrEvent, &error) && XRRQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 2))) {
        Lock.randr = 1;
        // SDL asks for the outputs' notices on the same connection: kept
        XRRSelectInput(display, Lock.root,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
    if (Lock.bypass) {
        XSync(display, False);
        XErrorHandler before = XSetErrorHandler(IgnoreError);
        TakeFocus();
        XSync(display, False);
        XSetErrorHandler(before);
    }
    XFlush(display);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11LockFocusNotices(int on) {
    if (!Lock.display) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(Lock.display, Lock.window, &a)) return;
    long mask = on ? a.your_event_mask | FocusChangeMask : a.your_event_mask & ~FocusChangeMask;
    if (mask != a.your_event_mask) XSelectInput(Lock.display, Lock.window, mask);
    XFlush(Lock.display);
}

void X11LockClose() { memset(&Lock, 0, sizeof Lock); }

int X11LockWindowEvent(const SDL_SysWMmsg* msg) {
    if (!Lock.display || !msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent* e = &msg->msg.x11.event;
    switch (e->type) {
    case VisibilityNotify:
        if (e->xvisibility.window == Lock.window && e->xvisibility.state != VisibilityUnobscured) Lock.raisePending = 1;
        return 0;
    case MapNotify:
        if (e->xmap.event == Lock.root && e->xmap.window != Lock.top) {
            Lock.lookPending = 1;
            Lock.focusPending = Lock.bypass;
        }
        return 0;
    case ConfigureNotify:
        if (e->xconfigure.window == Lock.root) return 1; // the screen's new size
        if (e->xconfigure.event == Lock.root && e->xconfigure.window != Lock.top) Lock.lookPending = 1;
        return 0;
    case ReparentNotify:
        if (e->xreparent.window == Lock.window) Lock.top = 0; // a window manager framed it, or let it go
        return 0;
    default: break;
    }
    if (Lock.randr && (e->type == Lock.randrEvent + RRScreenChangeNotify || e->type == Lock.randrEvent + RRNotify)) {
        XRRUpdateConfiguration((XEvent*)e);
        return 1;
    }
    return 0;
}

// The root's child that holds the saver window; 0 when it cannot be told.
static Window TopOf(Window w) {
    for (int depth = 0; depth < 16; depth++) {
        Window root, parent, *children = 0;
        unsigned int n = 0;
        if (!XQueryTree(Lock.display, w, &root, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == None) return w;
        w = parent;
    }
    return 0;
}

// Whether a window that can be seen stands above the saver's in the root's
// stacking order. Windows may go while they are looked at: their errors are
// the handler's.
static int Covered() {
    Window root, parent, *children = 0;
    unsigned int n = 0;
    if (!Lock.top) Lock.top = TopOf(Lock.window);
    if (!Lock.top || !XQueryTree(Lock.display, Lock.root, &root, &parent, &children, &n)) return 0;
    int covered = 0;
    unsigned int i = 0;
    while (i < n && children[i] != Lock.top) i++;
    for (i++; i < n && !covered; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(Lock.display, children[i], &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput)
            covered = 1;
    }
    if (children) XFree(children);
    return covered;
}

int X11LockKeepOnTop(DWORD now) {
    if (!Lock.display || !(Lock.lookPending || Lock.raisePending)) return 0;
    if ((DWORD)(now - Lock.raised) < RaiseInterval) return 0;
    XSync(Lock.display, False);
    XErrorHandler before = XSetErrorHandler(IgnoreError);
    int raise = Lock.raisePending || Covered();
    if (raise) XRaiseWindow(Lock.display, Lock.window);
    if (Lock.bypass && (raise || Lock.focusPending)) TakeFocus();
    XSync(Lock.display, False);
    XSetErrorHandler(before);
    Lock.lookPending = Lock.raisePending = Lock.focusPending = 0;
    if (raise) Lock.raised = now;
    return 1;
}

// A monitor: an output that is connected and shows a mode on a CRTC, as SDL
// counts them; the primary one is RandR's primary output, else the first.
int X11LockMonitors(SDL_Rect* box, SDL_Rect* primary, int* count) {
    if (!Lock.display) return 0;
    *count = 0;
    if (Lock.randr) {
        XRRScreenResources* screen = XRRGetScreenResourcesCurrent(Lock.display, Lock.root);
        RROutput first = XRRGetOutputPrimary(Lock.display, Lock.root);
        SDL_Rect main = {0, 0, 0, 0};
        for (int i = 0; screen && i < screen->noutput; i++) {
            XRROutputInfo* output = XRRGetOutputInfo(Lock.display, screen, screen->outputs[i]);
            XRRCrtcInfo* crtc = output && output->connection == RR_Connected && output->crtc
                                    ? XRRGetCrtcInfo(Lock.display, screen, output->crtc)
                                    : 0;
            if (crtc && crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
                SDL_Rect r = {crtc->x, crtc->y, (int)crtc->width, (int)crtc->height};
                if (*count == 0)
                    *box = r;
                else
                    SDL_UnionRect(box, &r, box);
                if (*count == 0 || screen->outputs[i] == first) main = r;
                (*count)++;
            }
            if (crtc) XRRFreeCrtcInfo(crtc);
            if (output) XRRFreeOutputInfo(output);
        }
        if (screen) XRRFreeScreenResources(screen);
        if (*count > 0) {
            *primary = {main.x - box->x, main.y - box->y, main.w, main.h};
            return 1;
        }
    }
    // no monitor RandR can tell of: the screen
    XWindowAttributes a;
    if (!XGetWindowAttributes(Lock.display, Lock.root, &a) || a.width <= 0 || a.height <= 0) return 0;
    *box = {0, 0, a.width, a.height};
    *primary = *box;
    *count = 1;
    return 1;
}

void X11LockCover(const SDL_Rect* box) {
    if (!Lock.display) return;
    XMoveResizeWindow(Lock.display, Lock.window, box->x, box->y, (unsigned)box->w, (unsigned)box->h);
    XRaiseWindow(Lock.display, Lock.window);
    XFlush(Lock.display);
}
