// Watches the X server's screen for the saver's first full-detail image,
// for bench/sdl_cost.sh:
//
//   bench_first_image START TIMEOUT
//
// START is the wall-clock time in milliseconds since the epoch at which the
// saver was started (`date +%s%3N`), TIMEOUT how many milliseconds after it
// to give up. The coarse passes draw strips of 16 and 8 identical rows and
// the bottom strip is refined last, so the image is at full detail once the
// top row of the last 8-row strip and the bottom row of the screen differ in
// more than one pixel in a hundred (which happens as soon as the full pass
// has drawn the first rows of that strip, a millisecond or so before its
// last row). The strip is read from the root window
// every 2 ms (about 120 kilobytes at 3840 wide, next to nothing for the
// server). Prints the milliseconds from START to the end of the first
// reading that showed the full-detail image (the reading before, 2 ms or
// more earlier, did not) and exits 0; exits 1 when TIMEOUT passed
// first, 2 when the display cannot be opened.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

static long long WallMs() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The pixels in which the first and the last row of the strip [top,
// bottom] of the root window differ; -1 when it cannot be read. One request
// for the whole strip, so that both rows are of the same moment: the server
// runs the saver's requests in between two of ours, and a palette step
// between the readings of two rows would make them differ.
static long StripEndsDiffer(Display* x, Window root, int width, int top, int bottom) {
    XImage* strip = XGetImage(x, root, 0, top, (unsigned)width, (unsigned)(bottom - top + 1), AllPlanes, ZPixmap);
    if (!strip) return -1;
    long differing = 0;
    for (int i = 0; i < width; i++) differing += XGetPixel(strip, i, 0) != XGetPixel(strip, i, bottom - top);
    XDestroyImage(strip);
    return differing;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bench_first_image START-MS TIMEOUT-MS\n");
        return 2;
    }
    long long start = atoll(argv[1]), timeout = atoll(argv[2]);
    Display* x = XOpenDisplay(0);
    if (!x) {
        fprintf(stderr, "bench_first_image: cannot open the display\n");
        return 2;
    }
    Window root = DefaultRootWindow(x);
    int width = DisplayWidth(x, DefaultScreen(x)), height = DisplayHeight(x, DefaultScreen(x));
    int top = (height - 1) / 8 * 8, bottom = height - 1;
    while (WallMs() - start < timeout) {
        if (StripEndsDiffer(x, root, width, top, bottom) > width / 100) {
            printf("%lld\n", WallMs() - start);
            XCloseDisplay(x);
            return 0;
        }
        struct timespec pause = {0, 2000000};
        nanosleep(&pause, 0);
    }
    XCloseDisplay(x);
    return 1;
}
