// For the window tests: the X server's bell, watched. Prints "bell" and a
// newline for each ring of the display's bell (XkbBellNotify, whichever
// client rang it) until it is ended or SECONDS have passed.
//   x11_bell_watch SECONDS
// Prints "ready" first, once it is watching. Exit code 0, 1 when the
// display or its keyboard extension cannot be had, 2 for a wrong command line.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    if (argc != 2 || atoi(argv[1]) <= 0) {
        fprintf(stderr, "usage: x11_bell_watch SECONDS\n");
        return 2;
    }
    int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    Display* display = XkbOpenDisplay(0, &event, &error, &major, &minor, &reason);
    if (!display) {
        fprintf(stderr, "x11_bell_watch: no display with the keyboard extension (reason %d)\n", reason);
        return 1;
    }
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    time_t end = time(0) + atoi(argv[1]);
    while (time(0) < end) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == event && ((XkbAnyEvent*)&e)->xkb_type == XkbBellNotify) {
                printf("bell\n");
                fflush(stdout);
            }
        }
        struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 100);
    }
    XCloseDisplay(display);
    return 0;
}
