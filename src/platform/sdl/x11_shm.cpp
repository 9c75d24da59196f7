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
// presentation to SDL's window surface.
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
// colormap reaches the screen: a colormap of the window's own, installed,
// on a server that is not Xwayland and while no compositing manager runs
// (both show a window's pixel values as they are: grey). The server says
// when another colormap is installed in ours' place (a window manager,
// another program) and when a compositing manager comes: the pixels are
// true colours again until ours is back, or the compositing manager gone.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstring>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>

#include "platform/sdl/sdl_internal.h"

struct ShmImage {
    Display* display; // the connection it was made on (SDL's)
    Window window;
    GC gc;
    XImage* image;
    XShmSegmentInfo segment;
    int attached;
    int sent; // a put went out that the server may not have finished
    // the palette in the colormap (see the top of the file)
    int paletteWanted;  // asked for, and this window and server can show it
    int compositor;     // a compositing manager runs now: the colormap is not seen
    Atom manager;       // the selection a compositing manager owns
    int fixes;          // the server tells of changes of its owner (XFIXES)
    int fixesEvent;     // XFIXES' first event number
    Colormap colormap;  // the window's own
    int installed;      // as the server last said
    uint32_t ramp[256]; // the pixel value of each palette index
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
    if (Shm.attached && connectionAlive) {
        XShmDetach(Shm.display, &Shm.segment);
        XSync(Shm.display, False);
    }
    if (Shm.segment.shmaddr && Shm.segment.shmaddr != (char*)-1) shmdt(Shm.segment.shmaddr);
    if (Shm.image) {
        Shm.image->data = 0; // the shared memory is not XDestroyImage's to free
        XDestroyImage(Shm.image);
    }
    if (Shm.gc && connectionAlive) XFreeGC(Shm.display, Shm.gc);
    memset(&Shm, 0, sizeof Shm);
}

void SdlShmClose() { Release(1); }

void SdlShmForget() { Release(0); }

// The window's visual takes XRGB pixels as the display holds them: 24 bits
// of red, green and blue in that order, true colour or direct colour (SDL
// makes its windows with the latter where the server has it, for gamma
// ramps, and gives them a colormap that passes every value through; its
// window surface writes the same pixel values as we do).
static int PlainTrueColour(Display* display, Window window, XWindowAttributes* a) {
    if (!XGetWindowAttributes(display, window, a) || !a->visual) return 0;
    if (a->depth != 24 || (a->visual->c_class != TrueColor && a->visual->c_class != DirectColor)) return 0;
    if (a->visual->red_mask != 0xFF0000 || a->visual->green_mask != 0xFF00 || a->visual->blue_mask != 0xFF) return 0;
    return 1;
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
static void PaletteOpen(Display* display, const XWindowAttributes* a) {
    if (a->visual->c_class != DirectColor || a->visual->map_entries < 256 || a->visual->bits_per_rgb < 8) return;
    if (a->colormap == None || a->colormap == DefaultColormapOfScreen(a->screen)) return;
    int opcode, event, error;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error)) return;
    char name[32];
    snprintf(name, sizeof name, "_NET_WM_CM_S%d", XScreenNumberOfScreen(a->screen));
    Shm.manager = XInternAtom(display, name, False);
    Shm.fixes = XFixesQueryExtension(display, &Shm.fixesEvent, &error);
    if (Shm.fixes)
        XFixesSelectSelectionInput(display, RootWindowOfScreen(a->screen), Shm.manager,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    Shm.compositor = XGetSelectionOwner(display, Shm.manager) != None;
    if (Shm.compositor && !Shm.fixes) return;
    Shm.colormap = a->colormap;
    for (int i = 0; i < 256; i++) Shm.ramp[i] = (uint32_t)i * 0x010101u;
    // its cells must be ours to write (SDL makes it with all of them so)
    Refused = 0;
    XSync(display, False);
    XErrorHandler before = XSetErrorHandler(NoteRefusal);
    StoreColours(Shm.ramp);
    XSync(display, False);
    XSetErrorHandler(before);
    if (Refused) return;
    XSelectInput(display, Shm.window, a->your_event_mask | ColormapChangeMask);
    // (SDL has the window's colormap installed: under a compositing manager
    // it would soon hold the palette, not the colours the pixels have)
    if (Shm.compositor)
        XUninstallColormap(display, Shm.colormap);
    else
        XInstallColormap(display, Shm.colormap);
    Shm.installed = IsInstalled(display, Shm.window, Shm.colormap);
    Shm.paletteWanted = 1;
}

int SdlShmOpen(SDL_Window* window, int width, int height, int paletteInColormap) {
    Release(1);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    Display* display = info.info.x11.display;
    // MIT-SHM works only where client and server share the machine
    const char* name = DisplayString(display);
    if (!name || (name[0] != ':' && strncmp(name, "unix:", 5) != 0)) return 0;
    if (!XShmQueryExtension(display)) return 0;
    XWindowAttributes a;
    if (!PlainTrueColour(display, info.info.x11.window, &a)) return 0;
    Shm.display = display;
    Shm.window = info.info.x11.window;
    Shm.image = XShmCreateImage(display, a.visual, (unsigned)a.depth, ZPixmap, 0, &Shm.segment, (unsigned)width,
                                (unsigned)height);
    const int little = 1;
    int clientOrder = *(const char*)&little ? LSBFirst : MSBFirst;
    if (!Shm.image || Shm.image->bits_per_pixel != 32 || Shm.image->byte_order != clientOrder ||
        Shm.image->bytes_per_line % 4 != 0) {
        Release(1);
        return 0;
    }
    Shm.segment.shmid = shmget(IPC_PRIVATE, (size_t)Shm.image->bytes_per_line * height, IPC_CREAT | 0600);
    if (Shm.segment.shmid < 0) {
        Release(1);
        return 0;
    }
    Shm.segment.shmaddr = Shm.image->data = (char*)shmat(Shm.segment.shmid, 0, 0);
    Shm.segment.readOnly = False;
    if (Shm.segment.shmaddr == (char*)-1) {
        shmctl(Shm.segment.shmid, IPC_RMID, 0);
        Release(1);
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
    if (!attached || Refused) {
        Release(1);
        return 0;
    }
    Shm.attached = 1;
    Shm.gc = XCreateGC(display, Shm.window, 0, 0);
    if (!Shm.gc) {
        Release(1);
        return 0;
    }
    if (paletteInColormap) PaletteOpen(display, &a);
    return 1;
}

uint32_t* SdlShmPixels(int* width, int* height, int* pitch) {
    if (!Shm.attached) return 0;
    *width = Shm.image->width;
    *height = Shm.image->height;
    *pitch = Shm.image->bytes_per_line / 4;
    return (uint32_t*)Shm.image->data;
}

void SdlShmSettle() {
    if (!Shm.attached || !Shm.sent) return;
    XSync(Shm.display, False); // the server handles requests in order: the put is done
    Shm.sent = 0;
}

void SdlShmPut(int top, int bottom) {
    if (!Shm.attached) return;
    if (top < 0) top = 0;
    if (bottom > Shm.image->height) bottom = Shm.image->height;
    if (top >= bottom) return;
    XShmPutImage(Shm.display, Shm.window, Shm.gc, Shm.image, 0, top, 0, top, (unsigned)Shm.image->width,
                 (unsigned)(bottom - top), False);
    XFlush(Shm.display);
    Shm.sent = 1;
}

const uint32_t* SdlShmPaletteRamp() {
    return Shm.attached && Shm.paletteWanted && !Shm.compositor && Shm.installed ? Shm.ramp : 0;
}

// While a compositing manager runs the pixels are true colours, and the
// colormap passes them through unchanged (a window manager may install it
// all the same: twm does for the window with the focus).
void SdlShmPaletteStore(const uint32_t* palette) {
    if (!Shm.attached || !Shm.paletteWanted || Shm.compositor) return;
    StoreColours(palette);
}

int SdlShmPaletteReclaim() {
    if (!Shm.attached || !Shm.paletteWanted || Shm.compositor || Shm.installed) return 0;
    XInstallColormap(Shm.display, Shm.colormap);
    Shm.installed = IsInstalled(Shm.display, Shm.window, Shm.colormap);
    return Shm.installed;
}

int SdlShmWindowEvent(const SDL_SysWMmsg* msg) {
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
    return 1;
}
