// Whether the X server is Xwayland, asked by main before a protected saver
// starts: there an X grab holds only the X programs, and the compositor's
// own keys and windows go on, so the lock could not hold.
//
// Xwayland 23.1 and later have an extension of that name; the ones before
// (Debian 12 has 22.1) are known by their RandR outputs, which they call
// XWAYLAND0, XWAYLAND1, ...
#include <X11/extensions/Xrandr.h>

#include <cstring>

#include "platform/sdl/sdl.h"
#include "platform/sdl/x11/x11_internal.h"

static int OutputsOfXwayland(Display* display) {
    int event, error;
    if (!XRRQueryExtension(display, &event, &error)) return 0;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) return 0;
    int found = 0;
    for (int i = 0; i < resources->noutput && !found; i++) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (!output) continue;
        found = strncmp(output->name, "XWAYLAND", 8) == 0;
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return found;
}

// Asked once a run (main for a protected saver, the back end as it makes
// the saver window): DISPLAY's server stays what it is.
int SdlServerIsXwayland() {
    static int known = -1;
    if (known >= 0) return known;
    Display* display = X11CheckOpen();
    if (!display) return 0; // SDL's start says why there is no display
    int opcode, event, error;
    known = XQueryExtension(display, "XWAYLAND", &opcode, &event, &error) || OutputsOfXwayland(display);
    X11CheckClose(display);
    return known;
}
