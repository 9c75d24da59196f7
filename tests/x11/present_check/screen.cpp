// The X server's screen for x11_present_check (screen.h).
#include "x11/present_check/screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

static Display* Connection;

int ScreenOpen() {
    Connection = XOpenDisplay(0);
    return Connection != 0;
}

void ScreenClose() {
    if (Connection) XCloseDisplay(Connection);
    Connection = 0;
}

int ScreenRead(uint32_t* out, int width, int height) {
    if (!Connection) return 0;
    XImage* image = XGetImage(Connection, DefaultRootWindow(Connection), 0, 0, (unsigned)width, (unsigned)height,
                              AllPlanes, ZPixmap);
    if (!image) return 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) out[(size_t)y * width + x] = (uint32_t)(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return 1;
}
