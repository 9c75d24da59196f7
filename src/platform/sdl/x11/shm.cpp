// The window's pixels in memory shared with the X server (MIT-SHM), for the
// presentation of backend.cpp on a local X server.
//
// SDL's window surface on X11 is shared memory too, but every update of it
// waits for the server to have copied the pixels (XSync): 7 to 10 ms for a
// 3840 x 2160 frame, in which the saver draws nothing. Here the pixels are
// sent (XShmPutImage) without waiting, and the wait comes only before the
// next conversion writes into the memory again, a frame or more later, when
// the server has long taken them: the round trip then costs next to nothing.
//
// Used only where it surely works: a local connection with the MIT-SHM
// extension, a window of 24-bit true colour whose pixels are XRGB in the
// client's byte order; anything else, or a refused attachment, leaves the
// presentation to SDL's window surface. A window of an 8-bit PseudoColor
// visual (visual.cpp) is always presented here, its pixels the
// palette indices: through shared memory where it can be, else through a
// plain image (a remote server), since SDL's window surface would map the
// colours to an empty palette.
//
// The palette in the window's colormap. A palette step changes the colour
// of every pixel: through true colour that is a conversion of the whole
// frame and a copy of it by the server for every step (33 MB at 3840 x
// 2160, the server's whole cost). A window of a DirectColor visual, which
// SDL gives its windows where the server has one, looks each pixel's red,
// green and blue up in its colormap: with a pixel's palette index in all
// three of its channels and the system palette in the colormap, a step is
// one XStoreColors of 256 entries and no pixel moves, as a palette display
// did it in its colour table. The back end asks for it for the full-screen
// saver window in palette mode only (not in a host's window, whose colormap
// is the host's, nor in the setup window), and it is used only where the
// colormap reaches the screen: where the server is one that loads it into
// the monitors' colour tables (visual.cpp: MOIRAY_SDL_PRESENT=auto;
// =palette takes that on trust), a colormap of the window's own, installed,
// on a server that is not Xwayland and while no compositing manager runs
// (both show a window's pixel values as they are: grey). The server says
// when another colormap is installed in ours' place (a window manager,
// another program) and when a compositing manager comes: the pixels are
// true colours again until ours is back, or the compositing manager gone.
//
// The palette in an 8-bit window's colormap: the window gets a colormap of
// its own with all 256 cells writable, the pixels are the indices and the
// system palette is stored as it is. There is nothing else to show: it is
// installed for as long as the window is ours (and again when it gets the
// focus back), in a host's window too, whose colormap is put back at the end.
//
// A window manager installs the colormaps of the windows it manages, and
// the default one when the focus leaves them (openbox): the saver window,
// override-redirect, is managed by none, so its colormap is ours to put
// back each time another takes its place, at most every ReclaimInterval ms
// (another program that insists on its own costs little).
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstring>

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>

#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/x11/x11_internal.h"

enum { ReclaimInterval = 50 };

struct ShmImage {
    Display* display; // the connection it was made on (SDL's)
    Window window;
    GC gc;
    XImage* image;
    XShmSegmentInfo segment;
    int attached;      // in use (with shared memory attached, or a plain image)
    int shared;        // the pixels are in shared memory (else a plain image, indexed only)
    int sent;          // a shared put went out that the server may not have finished
    int indexed;       // an 8-bit PseudoColor window: the pixels are palette indices
    int deep;          // a 30-bit window: 10 bits a channel, widened from XRGB (X11ShmDeepen)
    Colormap previous; // indexed: the window's colormap before ours, put back at the end
    // the palette in the colormap (see the top of the file)
    int paletteWanted;  // asked for, and this window and server can show it
    int compositor;     // a compositing manager runs now: the colormap is not seen
    Atom manager;       // the selection a compositing manager owns
    int fixes;          // the server tells of changes of its owner (XFIXES)
    int fixesEvent;     // XFIXES' first event number
    Colormap colormap;  // the window's own
    int installed;      // as the server last said
    int own;            // an override-redirect window: its colormap is installed by no window manager
    int reclaimPending; // own: another colormap took its place
    DWORD reclaimed;    // when it was last put back so
    uint32_t ramp[256]; // the pixel value of each palette index
    char why[400];      // the way taken, and why (X11ShmWay)
};

static ShmImage Shm;

// An error of the server for a request that may be refused, noted by a
// handler of our own for the length of the attempt (Xlib's default handler
// would end the program).
static int Refused;
static int NoteRefusal(Display*, XErrorEvent*) {
    Refused = 1;
    return 0;
}

// Detach and free what the image holds; the connection stays SDL's.
static void Release(int connectionAlive) {
    if (Shm.indexed && Shm.colormap && connectionAlive) {
        // the window's colormap before ours, and ours gone (a host's window
        // may be gone already: that error is no matter)
        XSync(Shm.display, False);
        XErrorHandler before = XSetErrorHandler(NoteRefusal);
        XSetWindowColormap(Shm.display, Shm.window, Shm.previous);
        XFreeColormap(Shm.display, Shm.colormap);
        XSync(Shm.display, False);
        XSetErrorHandler(before);
    }
    if (Shm.attached && Shm.shared && connectionAlive) {
        XShmDetach(Shm.display, &Shm.segment);
        XSync(Shm.display, False);
    }
    if (Shm.segment.shmaddr && Shm.segment.shmaddr != (char*)-1) shmdt(Shm.segment.shmaddr);
    if (Shm.image) {
        if (Shm.segment.shmaddr) Shm.image->data = 0; // the shared memory is not XDestroyImage's to free
        XDestroyImage(Shm.image);
    }
    if (Shm.gc && connectionAlive) XFreeGC(Shm.display, Shm.gc);
    memset(&Shm, 0, sizeof Shm);
}

// X11ShmOpen gives up: nothing is held, and why says so.
static int Decline(const char* why) {
    Release(1);
    snprintf(Shm.why, sizeof Shm.why, "%s", why);
    return 0;
}

void X11ShmClose() { Release(1); }

void X11ShmForget() { Release(0); }

// How the window's visual takes true colours: 1 as the display holds them
// (XRGB: 24 bits of red, green and blue in that order), 2 with 10 bits a
// channel in the same order (a screen of depth 30, as Xorg has for monitors
// of deep colour: each row is widened after its conversion), 0 in no way
// of ours (SDL's window surface is left to try). True colour or direct
// colour: SDL makes its windows with the latter where the server has it, for
// gamma ramps, and gives them a colormap that passes every value through;
// its window surface writes the same pixel values as we do.
static int TrueColourLayout(Display* display, Window window, XWindowAttributes* a) {
    if (!XGetWindowAttributes(display, window, a) || !a->visual) return 0;
    if (a->visual->c_class != TrueColor && a->visual->c_class != DirectColor) return 0;
    const Visual* v = a->visual;
    if (a->depth == 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 && v->blue_mask == 0xFF) return 1;
    if (a->depth == 30 && v->red_mask == 0x3FF00000 && v->green_mask == 0xFFC00 && v->blue_mask == 0x3FF) return 2;
    return 0;
}

static int IsInstalled(Display* display, Window window, Colormap colormap) {
    int count = 0;
    Colormap* maps = XListInstalledColormaps(display, window, &count);
    int found = 0;
    for (int i = 0; i < count; i++) found |= maps[i] == colormap;
    if (maps) XFree(maps);
    return found;
}

// The colormap's 256 entries: entry i of each channel the colour's.
static void StoreColours(const uint32_t* colours) {
    XColor cells[256];
    for (int i = 0; i < 256; i++) {
        cells[i].pixel = Shm.ramp[i];
        cells[i].red = (unsigned short)(((colours[i] >> 16) & 0xFF) * 257);
        cells[i].green = (unsigned short)(((colours[i] >> 8) & 0xFF) * 257);
        cells[i].blue = (unsigned short)((colours[i] & 0xFF) * 257);
        cells[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(Shm.display, Shm.colormap, cells, 256);
    XFlush(Shm.display);
}

// The palette goes to the window's colormap from now on, if it can (see the
// top of the file): its own DirectColor colormap of 256 entries a channel,
// not on Xwayland, installed by us while no compositing manager runs (the
// saver covers the screen; a window manager may put its own colormap back,
// and the server then says so, as it says when a compositing manager comes
// or goes; without XFIXES to say the latter, only where none runs now).
// asked: 1 where the server surely shows it, 2 wherever the window can
// have it. why: the way taken, and why.
static void PaletteOpen(Display* display, const XWindowAttributes* a, int asked) {
    const char* trueColour = "true colour in shared memory";
    if (a->visual->c_class != DirectColor || a->visual->map_entries < 256 || a->visual->bits_per_rgb < 8) {
        snprintf(Shm.why, sizeof Shm.why, "%s: the window's visual is not DirectColor of 8 bits a channel", trueColour);
        return;
    }
    if (a->colormap == None || a->colormap == DefaultColormapOfScreen(a->screen)) {
        snprintf(Shm.why, sizeof Shm.why, "%s: the window has no colormap of its own", trueColour);
        return;
    }
    int opcode, event, error;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error)) {
        snprintf(Shm.why, sizeof Shm.why, "%s: Xwayland shows the window's pixels as they are", trueColour);
        return;
    }
    char verdict[300];
    if (asked == 1 && !X11ColormapReachesScreen(display, XScreenNumberOfScreen(a->screen), verdict, sizeof verdict)) {
        snprintf(Shm.why, sizeof Shm.why, "%s: %s (MOIRAY_SDL_PRESENT=palette takes the colormap all the same)",
                 trueColour, verdict);
        return;
    }
    if (asked == 2) snprintf(verdict, sizeof verdict, "MOIRAY_SDL_PRESENT=palette");
    char name[32];
    snprintf(name, sizeof name, "_NET_WM_CM_S%d", XScreenNumberOfScreen(a->screen));
    Shm.manager = XInternAtom(display, name, False);
    Shm.fixes = XFixesQueryExtension(display, &Shm.fixesEvent, &error);
    if (Shm.fixes)
        XFixesSelectSelectionInput(display, RootWindowOfScreen(a->screen), Shm.manager,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    Shm.compositor = XGetSelectionOwner(display, Shm.manager) != None;
    if (Shm.compositor && !Shm.fixes) {
        snprintf(Shm.why, sizeof Shm.why, "%s: a compositing manager runs", trueColour);
        return;
    }
    Shm.colormap = a->colormap;
    for (int i = 0; i < 256; i++) Shm.ramp[i] = (uint32_t)i * 0x010101u;
    // its cells must be ours to write (SDL makes it with all of them so)
    Refused = 0;
    XSync(display, False);
    XErrorHandler before = XSetErrorHandler(NoteRefusal);
    StoreColours(Shm.ramp);
    XSync(display, False);
    XSetErrorHandler(before);
    if (Refused) {
        snprintf(Shm.why, sizeof Shm.why, "%s: the window's colormap cannot be written", trueColour);
        return;
    }
    XSelectInput(display, Shm.window, a->your_event_mask | ColormapChangeMask);
    // (SDL has the window's colormap installed: under a compositing manager
    // it would soon hold the palette, not the colours the pixels have)
    if (Shm.compositor)
        XUninstallColormap(display, Shm.colormap);
    else
        XInstallColormap(display, Shm.colormap);
    Shm.installed = IsInstalled(display, Shm.window, Shm.colormap);
    Shm.paletteWanted = 1;
    snprintf(Shm.why, sizeof Shm.why, "the palette in the window's colormap (%s)%s", verdict,
             Shm.compositor  ? "; true colour while a compositing manager runs"
             : Shm.installed ? ""
                             : "; true colour until the colormap is installed");
}

// The 8-bit window's colormap of its own (see the top of the file), the
// palette indices as pixels; 0 when the server refuses it.
static int IndexedOpen(Display* display, const XWindowAttributes* a) {
    Refused = 0;
    XSync(display, False);
    XErrorHandler before = XSetErrorHandler(NoteRefusal);
    Shm.colormap = XCreateColormap(display, RootWindowOfScreen(a->screen), a->visual, AllocAll);
    XSync(display, False);
    XSetErrorHandler(before);
    if (Refused || !Shm.colormap) {
        Shm.colormap = 0;
        return 0;
    }
    Shm.indexed = 1;
    Shm.previous = a->colormap;
    XSetWindowColormap(display, Shm.window, Shm.colormap);
    for (int i = 0; i < 256; i++) Shm.ramp[i] = (uint32_t)i;
    XSelectInput(display, Shm.window, a->your_event_mask | ColormapChangeMask);
    XInstallColormap(display, Shm.colormap);
    Shm.installed = IsInstalled(display, Shm.window, Shm.colormap);
    Shm.paletteWanted = 1;
    return 1;
}

// An 8-bit PseudoColor window, whose colormap can hold the system palette.
static int PlainIndices(Display* display, Window window, XWindowAttributes* a) {
    if (!XGetWindowAttributes(display, window, a) || !a->visual) return 0;
    return a->depth == 8 && a->visual->c_class == PseudoColor && a->visual->map_entries >= 256;
}

// The image of the window's pixels in shared memory; 0 when the server or
// the system refuses it.
static int SharedImage(Display* display, const XWindowAttributes* a, int width, int height) {
    Shm.image = XShmCreateImage(display, a->visual, (unsigned)a->depth, ZPixmap, 0, &Shm.segment, (unsigned)width,
                                (unsigned)height);
    if (!Shm.image) return 0;
    Shm.segment.shmid = shmget(IPC_PRIVATE, (size_t)Shm.image->bytes_per_line * height, IPC_CREAT | 0600);
    if (Shm.segment.shmid < 0) return 0;
    Shm.segment.shmaddr = Shm.image->data = (char*)shmat(Shm.segment.shmid, 0, 0);
    Shm.segment.readOnly = False;
    if (Shm.segment.shmaddr == (char*)-1) {
        shmctl(Shm.segment.shmid, IPC_RMID, 0);
        return 0;
    }
    // The server reports a refused attachment as an error, which Xlib's
    // default handler would end the program for: a handler of our own
    // notes it for the length of the attempt.
    Refused = 0;
    XSync(display, False);
    XErrorHandler before = XSetErrorHandler(NoteRefusal);
    Status attached = XShmAttach(display, &Shm.segment);
    XSync(display, False);
    XSetErrorHandler(before);
    // gone once both sides have let go of it, whatever happens to us
    shmctl(Shm.segment.shmid, IPC_RMID, 0);
    if (!attached || Refused) return 0;
    Shm.shared = 1;
    return 1;
}

int X11ShmOpen(int width, int height, int paletteInColormap) {
    Release(1);
    if (!X11.display) return Decline("SDL's window surface: not an X11 window");
    Display* display = X11.display;
    XWindowAttributes a;
    int indices = PlainIndices(display, X11.window, &a);
    int layout = indices ? 0 : TrueColourLayout(display, X11.window, &a);
    if (!indices && !layout)
        return Decline("SDL's window surface: the window's pixels are neither 32-bit XRGB nor 10 bits a channel");
    // SDL's window surface takes a 30-bit window for a 24-bit one, and what
    // it sends shows black: such a window is always ours, as the 8-bit one is
    int ours = indices || layout == 2;
    // MIT-SHM works only where client and server share the machine
    const char* name = DisplayString(display);
    int local = name && (name[0] == ':' || strncmp(name, "unix:", 5) == 0);
    if (!ours && !local) return Decline("SDL's window surface: a remote X server (no shared memory)");
    if (!ours && !XShmQueryExtension(display)) return Decline("SDL's window surface: no MIT-SHM");
    Shm.display = display;
    Shm.window = X11.window;
    if (!(local && XShmQueryExtension(display) && SharedImage(display, &a, width, height))) {
        if (!ours) return Decline("SDL's window surface: the shared memory was refused");
        // a plain image, sent as the shared one would be (only the windows
        // that SDL's window surface cannot show)
        Release(1);
        Shm.display = display;
        Shm.window = X11.window;
        int bytes = indices ? 1 : 4;
        char* data = (char*)malloc((size_t)width * height * bytes);
        if (!data) return Decline("no memory for the window's pixels");
        Shm.image = XCreateImage(display, a.visual, (unsigned)a.depth, ZPixmap, 0, data, (unsigned)width,
                                 (unsigned)height, bytes * 8, 0);
        if (!Shm.image) {
            free(data);
            return Decline("the X library makes no image for the window");
        }
    }
    const int little = 1;
    int clientOrder = *(const char*)&little ? LSBFirst : MSBFirst;
    if (indices ? Shm.image->bits_per_pixel != 8
                : Shm.image->bits_per_pixel != 32 || Shm.image->byte_order != clientOrder ||
                      Shm.image->bytes_per_line % 4 != 0)
        return Decline("SDL's window surface: the server's pixels are not of the window's depth");
    Shm.attached = 1;
    Shm.own = a.override_redirect;
    Shm.gc = XCreateGC(display, Shm.window, 0, 0);
    if (!Shm.gc) return Decline("SDL's window surface: no graphics context");
    if (indices) {
        if (!IndexedOpen(display, &a)) return Decline("the X server gives the 8-bit window no colormap of its own");
        snprintf(Shm.why, sizeof Shm.why, "8-bit PseudoColor: palette indices, the palette in the window's colormap%s",
                 Shm.shared ? "" : " (a plain image: no shared memory)");
        return 1;
    }
    if (layout == 2) {
        // the colormap way is for 24-bit DirectColor windows only
        Shm.deep = 1;
        snprintf(Shm.why, sizeof Shm.why, "true colour of 10 bits a channel%s",
                 Shm.shared ? " in shared memory" : " (a plain image: no shared memory)");
        return 1;
    }
    snprintf(Shm.why, sizeof Shm.why, "true colour in shared memory");
    if (paletteInColormap) PaletteOpen(display, &a, paletteInColormap);
    return 1;
}

const char* X11ShmWay() { return Shm.why; }

int X11ShmIndexed() { return Shm.attached && Shm.indexed; }

void* X11ShmPixels(int* width, int* height, int* pitch) {
    if (!Shm.attached) return 0;
    *width = Shm.image->width;
    *height = Shm.image->height;
    *pitch = Shm.image->bytes_per_line / (Shm.indexed ? 1 : 4);
    return Shm.image->data;
}

// Each channel of 8 bits becomes 10, its top bits repeated below it, so that
// white stays white.
void X11ShmDeepen(int top, int bottom) {
    if (!Shm.attached || !Shm.deep) return;
    if (top < 0) top = 0;
    if (bottom > Shm.image->height) bottom = Shm.image->height;
    int pitch = Shm.image->bytes_per_line / 4;
    for (int y = top; y < bottom; y++) {
        uint32_t* p = (uint32_t*)Shm.image->data + (size_t)y * pitch;
        for (int x = 0; x < Shm.image->width; x++) {
            uint32_t c = p[x];
            uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            p[x] = ((r << 2 | r >> 6) << 20) | ((g << 2 | g >> 6) << 10) | (b << 2 | b >> 6);
        }
    }
}

void X11ShmSettle() {
    if (!Shm.attached || !Shm.sent) return;
    XSync(Shm.display, False); // the server handles requests in order: the put is done
    Shm.sent = 0;
}

void X11ShmPut(int top, int bottom) {
    if (!Shm.attached) return;
    if (top < 0) top = 0;
    if (bottom > Shm.image->height) bottom = Shm.image->height;
    if (top >= bottom) return;
    if (!Shm.shared) {
        XPutImage(Shm.display, Shm.window, Shm.gc, Shm.image, 0, top, 0, top, (unsigned)Shm.image->width,
                  (unsigned)(bottom - top));
        XFlush(Shm.display);
        return;
    }
    XShmPutImage(Shm.display, Shm.window, Shm.gc, Shm.image, 0, top, 0, top, (unsigned)Shm.image->width,
                 (unsigned)(bottom - top), False);
    XFlush(Shm.display);
    Shm.sent = 1;
}

const uint32_t* X11ShmPaletteRamp() {
    if (Shm.attached && Shm.indexed) return Shm.ramp; // whether installed or not: there is no other way
    return Shm.attached && Shm.paletteWanted && !Shm.compositor && Shm.installed ? Shm.ramp : 0;
}

// While a compositing manager runs the pixels are true colours, and the
// colormap passes them through unchanged (a window manager may install it
// all the same: twm does for the window with the focus).
void X11ShmPaletteStore(const uint32_t* palette) {
    if (!Shm.attached || !Shm.paletteWanted || Shm.compositor) return;
    StoreColours(palette);
}

int X11ShmPaletteReclaim() {
    if (!Shm.attached || !Shm.paletteWanted || Shm.compositor || Shm.installed) return 0;
    XInstallColormap(Shm.display, Shm.colormap);
    Shm.installed = IsInstalled(Shm.display, Shm.window, Shm.colormap);
    return Shm.installed && !Shm.indexed; // the 8-bit window's pixels stay as they are
}

int X11ShmPaletteKeep(DWORD now) {
    if (!Shm.reclaimPending || (DWORD)(now - Shm.reclaimed) < ReclaimInterval) return 0;
    Shm.reclaimPending = 0;
    Shm.reclaimed = now;
    int changed = X11ShmPaletteReclaim();
    if (Shm.installed) SdlPresentSay("the window's colormap is installed again (ours to install)");
    return changed;
}

int X11ShmWindowEvent(const SDL_SysWMmsg* msg) {
    if (!Shm.attached || !Shm.paletteWanted || !msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent* e = &msg->msg.x11.event;
    if (Shm.fixes && e->type == Shm.fixesEvent + XFixesSelectionNotify) {
        // a compositing manager came (the colormap is not seen from now
        // on), or went (ours is installed again)
        const XFixesSelectionNotifyEvent* s = (const XFixesSelectionNotifyEvent*)e;
        if (s->selection != Shm.manager) return 0;
        int compositor = s->subtype == XFixesSetSelectionOwnerNotify && s->owner != None;
        if (compositor == Shm.compositor) return 0;
        Shm.compositor = compositor;
        // the screen's colours go back to the default colormap meanwhile,
        // and ours passes true colours through should it be installed
        if (compositor) {
            StoreColours(Shm.ramp);
            XUninstallColormap(Shm.display, Shm.colormap);
        } else {
            XInstallColormap(Shm.display, Shm.colormap); // the palette follows with the whole window
        }
        Shm.installed = IsInstalled(Shm.display, Shm.window, Shm.colormap);
        SdlPresentSay(compositor ? "a compositing manager started: true colour while it runs"
                                 : "the compositing manager ended: the palette in the window's colormap again");
        return 1;
    }
    if (e->type != ColormapNotify || e->xcolormap.window != Shm.window) return 0;
    int installed = Shm.installed;
    if (e->xcolormap.c_new)
        installed = e->xcolormap.colormap == Shm.colormap && IsInstalled(Shm.display, Shm.window, Shm.colormap);
    else if (e->xcolormap.colormap == Shm.colormap)
        installed = e->xcolormap.state == ColormapInstalled;
    if (installed == Shm.installed) return 0;
    Shm.installed = installed;
    if (!installed && Shm.own) Shm.reclaimPending = 1;
    SdlPresentSay("the window's colormap is %s", installed ? "installed again" : "no longer installed");
    return !Shm.indexed; // the 8-bit window's pixels stay as they are
}
