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
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/sdl/sdl_internal.h"

struct ShmImage {
    Display* display; // the connection it was made on (SDL's)
    Window window;
    GC gc;
    XImage* image;
    XShmSegmentInfo segment;
    int attached;
    int sent; // a put went out that the server may not have finished
};

static ShmImage Shm;

static int AttachRefused;
static int NoteRefusal(Display*, XErrorEvent*) {
    AttachRefused = 1;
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
static int PlainTrueColour(Display* display, Window window, Visual** visual, int* depth) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || !a.visual) return 0;
    if (a.depth != 24 || (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor)) return 0;
    if (a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 || a.visual->blue_mask != 0xFF) return 0;
    *visual = a.visual;
    *depth = a.depth;
    return 1;
}

int SdlShmOpen(SDL_Window* window, int width, int height) {
    Release(1);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    Display* display = info.info.x11.display;
    // MIT-SHM works only where client and server share the machine
    const char* name = DisplayString(display);
    if (!name || (name[0] != ':' && strncmp(name, "unix:", 5) != 0)) return 0;
    if (!XShmQueryExtension(display)) return 0;
    Visual* visual;
    int depth;
    if (!PlainTrueColour(display, info.info.x11.window, &visual, &depth)) return 0;
    Shm.display = display;
    Shm.window = info.info.x11.window;
    Shm.image =
        XShmCreateImage(display, visual, (unsigned)depth, ZPixmap, 0, &Shm.segment, (unsigned)width, (unsigned)height);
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
    AttachRefused = 0;
    XSync(display, False);
    XErrorHandler before = XSetErrorHandler(NoteRefusal);
    Status attached = XShmAttach(display, &Shm.segment);
    XSync(display, False);
    XSetErrorHandler(before);
    // gone once both sides have let go of it, whatever happens to us
    shmctl(Shm.segment.shmid, IPC_RMID, 0);
    if (!attached || AttachRefused) {
        Release(1);
        return 0;
    }
    Shm.attached = 1;
    Shm.gc = XCreateGC(display, Shm.window, 0, 0);
    if (!Shm.gc) {
        Release(1);
        return 0;
    }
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
