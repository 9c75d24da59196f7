// A host's window for the window tests, as a screen-saver daemon makes one:
// a plain top-level X window with no children, black, mapped at x, y with
// the size given (with "input-only", an InputOnly window, which nothing can
// be drawn in). It prints its id (0x...) on a line of its own once the
// window is mapped and then stays until it is killed.
//
//   x11_host_window X Y WIDTH HEIGHT [input-only]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int inputOnly = argc == 6 && strcmp(argv[5], "input-only") == 0;
    if (argc != 5 && !inputOnly) {
        fprintf(stderr, "usage: x11_host_window X Y WIDTH HEIGHT [input-only]\n");
        return 2;
    }
    int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    Display* display = XOpenDisplay(0);
    if (!display || w <= 0 || h <= 0) {
        fprintf(stderr, "x11_host_window: no display, or a size that is none\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    XSetWindowAttributes none = {};
    Window window = inputOnly
                        ? XCreateWindow(display, RootWindow(display, screen), x, y, (unsigned)w, (unsigned)h, 0, 0,
                                        InputOnly, CopyFromParent, 0, &none)
                        : XCreateSimpleWindow(display, RootWindow(display, screen), x, y, (unsigned)w, (unsigned)h, 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    // placed where asked, without a window manager's say
    XSizeHints hints = {};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = w;
    hints.height = h;
    XSetWMNormalHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == MapNotify) break;
    }
    printf("0x%lx\n", (unsigned long)window);
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
    }
}
