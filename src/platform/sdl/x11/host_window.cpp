// The window a host hands over (a screen-saver daemon's XSCREENSAVER_WINDOW,
// -window-id, -root): checked on the X server before SDL takes it, and
// watched for changes of its size afterwards.
//
// SDL takes a foreign window on trust: an id of a window that does not
// exist ends the program inside the X library with a protocol error. So the
// window is looked up first, on a connection of our own, with an error
// handler that turns the error into an answer; an InputOnly window, which
// nothing can be drawn in, is refused there too.
//
// A host destroys its window when it is done with the saver (xsecurelock's
// unlock, xscreensaver-settings' Cancel), often before or instead of a
// signal. The server says so (DestroyNotify), and until that notice is read
// the requests sent to the window fail: an error handler of our own, kept
// from X11HostWindowWatch to the end of the process, takes the errors about
// the window as the same notice, and the run ends as on SIGTERM.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/x11/x11_internal.h"

static int LookupFailed; // the error handler saw an error for the request

static int NoteError(::Display*, XErrorEvent*) {
    LookupFailed = 1;
    return 0;
}

int X11HostWindowCheck(int root, unsigned long id, unsigned long* window, char* error, size_t size) {
    const char* name = getenv("DISPLAY");
    ::Display* display = X11CheckOpen();
    if (!display) {
        snprintf(error, size, "cannot open the X display \"%s\" (a host's window is an X11 window)", name ? name : "");
        return 0;
    }
    if (root) {
        *window = DefaultRootWindow(display);
        X11CheckClose(display);
        return 1;
    }
    LookupFailed = 0;
    int (*previous)(::Display*, XErrorEvent*) = XSetErrorHandler(NoteError);
    XWindowAttributes attributes;
    Status found = XGetWindowAttributes(display, (Window)id, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    X11CheckClose(display);
    if (!found || LookupFailed) {
        snprintf(error, size, "there is no window 0x%lx on the X display \"%s\"", id, name ? name : "");
        return 0;
    }
    if (attributes.c_class == InputOnly) {
        snprintf(error, size, "the window 0x%lx is an InputOnly window: nothing can be drawn in it", id);
        return 0;
    }
    *window = id;
    return 1;
}

static Window Watched; // the host's window, from X11HostWindowWatch on
static int Gone;       // the host destroyed it
static XErrorHandler Before;

// Errors about the host's window mean it is gone; so do all errors after
// that (what was made for the window goes with it). Any other is the X
// library's as before: its message, and the end of the program.
static int HostWindowError(::Display* display, XErrorEvent* e) {
    if (Watched && e->resourceid == Watched && (e->error_code == BadWindow || e->error_code == BadDrawable)) Gone = 1;
    if (Gone) return 0;
    return Before ? Before(display, e) : 0;
}

void X11HostWindowWatch() {
    ::Display* display = X11.display;
    Window xwindow = X11.window;
    if (!display) return;
    Gone = 0;
    if (!Watched) {
        XErrorHandler previous = XSetErrorHandler(HostWindowError);
        if (previous != HostWindowError) Before = previous;
    }
    Watched = xwindow;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); // for its DestroyNotify
    // Our connection's own interest in the window: its size (SDL turns the
    // ConfigureNotify into a size-changed event) and its exposures. Keys and
    // buttons stay the host's.
    XWindowAttributes attributes;
    long mask = StructureNotifyMask | ExposureMask;
    if (XGetWindowAttributes(display, xwindow, &attributes)) mask |= attributes.your_event_mask;
    mask &= ~(KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    XSelectInput(display, xwindow, mask);
    XFlush(display);
}

int X11HostWindowEvent(const SDL_SysWMmsg* msg) {
    if (!Watched || !msg || msg->subsystem != SDL_SYSWM_X11) return Gone;
    const XEvent* e = &msg->msg.x11.event;
    if (e->type == DestroyNotify && e->xdestroywindow.window == Watched) Gone = 1;
    return Gone;
}

int X11HostWindowGone() { return Watched && Gone; }

void X11HostWindowRelease() {
    ::Display* display = X11.display;
    Window xwindow = X11.window;
    if (Gone || !display) return;
    // What the saver drew goes: black, then the window's own background
    // where it has one. A root window without a background (nobody else
    // repaints it) would otherwise keep the last image.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, xwindow, &attributes)) {
        GC gc = XCreateGC(display, xwindow, 0, 0);
        XSetForeground(display, gc, BlackPixelOfScreen(attributes.screen));
        XFillRectangle(display, xwindow, gc, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height);
        XFreeGC(display, gc);
    }
    XClearWindow(display, xwindow);
    XFlush(display);
}
