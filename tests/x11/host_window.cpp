// A host's window for the window tests, as a screen-saver daemon makes one:
// a plain top-level X window with no children, black, mapped at x, y with
// the size given (with "input-only", an InputOnly window, which nothing can
// be drawn in; with CLASS, of the screen's visual of that class, StaticGray,
// PseudoColor and so on, with a colormap of its own). It prints its id
// (0x...) on a line of its own once the window is mapped and then stays
// until it is killed.
//
//   x11_host_window X Y WIDTH HEIGHT [input-only | CLASS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    static const char* const classes[] = {"StaticGray",  "GrayScale", "StaticColor",
                                          "PseudoColor", "TrueColor", "DirectColor"};
    int inputOnly = argc == 6 && strcmp(argv[5], "input-only") == 0;
    int visualClass = -1;
    for (int c = 0; argc == 6 && c < 6; c++)
        if (strcmp(argv[5], classes[c]) == 0) visualClass = c;
    if (argc != 5 && !inputOnly && visualClass < 0) {
        fprintf(stderr, "usage: x11_host_window X Y WIDTH HEIGHT [input-only | CLASS]\n");
        return 2;
    }
    int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    Display* display = XOpenDisplay(0);
    if (!display || w <= 0 || h <= 0) {
        fprintf(stderr, "x11_host_window: no display, or a size that is none\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window window;
    if (inputOnly) {
        XSetWindowAttributes none = {};
        window = XCreateWindow(display, RootWindow(display, screen), x, y, (unsigned)w, (unsigned)h, 0, 0, InputOnly,
                               CopyFromParent, 0, &none);
    } else if (visualClass < 0) {
        window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, (unsigned)w, (unsigned)h, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
    } else {
        XVisualInfo info;
        if (!XMatchVisualInfo(display, screen, DefaultDepth(display, screen), visualClass, &info)) {
            fprintf(stderr, "x11_host_window: the screen has no visual of class %s\n", argv[5]);
            return 1;
        }
        XSetWindowAttributes a = {};
        a.colormap = XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone);
        a.border_pixel = 0;
        a.background_pixel = 0;
        window = XCreateWindow(display, RootWindow(display, screen), x, y, (unsigned)w, (unsigned)h, 0, info.depth,
                               InputOutput, info.visual, CWColormap | CWBorderPixel | CWBackPixel, &a);
    }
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
