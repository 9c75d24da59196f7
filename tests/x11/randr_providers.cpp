// For the window tests (LD_PRELOAD): the RandR providers of a real display
// driver, which no server a test can start has (Xvfb and Xorg's dummy
// driver make none), put before the X library's answers:
//   MOIRAY_TEST_PROVIDERS=one      one provider that drives every CRTC
//   MOIRAY_TEST_PROVIDERS=two      two, each driving every other CRTC (a second GPU)
//   MOIRAY_TEST_PROVIDERS=virtual  one, and every output is named Virtual-N
// The CRTCs and outputs are the server's own; anything else is passed on.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

static const char* Mode() {
    const char* mode = getenv("MOIRAY_TEST_PROVIDERS");
    return mode ? mode : "";
}

extern "C" XRRProviderResources* XRRGetProviderResources(Display*, Window) {
    int count = strcmp(Mode(), "two") == 0 ? 2 : 1;
    XRRProviderResources* r = (XRRProviderResources*)calloc(1, sizeof *r + 2 * sizeof(RRProvider));
    if (!r) return 0;
    r->nproviders = count;
    r->providers = (RRProvider*)(r + 1);
    r->providers[0] = 1;
    r->providers[1] = 2;
    return r;
}

extern "C" void XRRFreeProviderResources(XRRProviderResources* resources) { free(resources); }

// Provider 1 drives every CRTC; of two, each every other one.
extern "C" XRRProviderInfo* XRRGetProviderInfo(Display*, XRRScreenResources* screen, RRProvider provider) {
    int two = strcmp(Mode(), "two") == 0;
    XRRProviderInfo* info = (XRRProviderInfo*)calloc(1, sizeof *info + (size_t)screen->ncrtc * sizeof(RRCrtc) + 16);
    if (!info) return 0;
    info->crtcs = (RRCrtc*)(info + 1);
    for (int i = 0; i < screen->ncrtc; i++)
        if (!two || i % 2 == (int)provider - 1) info->crtcs[info->ncrtcs++] = screen->crtcs[i];
    info->name = (char*)(info->crtcs + screen->ncrtc);
    snprintf(info->name, 16, "gpu%lu", (unsigned long)provider);
    info->nameLen = (int)strlen(info->name);
    return info;
}

extern "C" void XRRFreeProviderInfo(XRRProviderInfo* info) { free(info); }

extern "C" XRROutputInfo* XRRGetOutputInfo(Display* display, XRRScreenResources* screen, RROutput output) {
    typedef XRROutputInfo* (*Real)(Display*, XRRScreenResources*, RROutput);
    static Real real = (Real)dlsym(RTLD_NEXT, "XRRGetOutputInfo");
    XRROutputInfo* info = real ? real(display, screen, output) : 0;
    if (info && strcmp(Mode(), "virtual") == 0) {
        static char names[8][16];
        char* name = names[output % 8];
        snprintf(name, sizeof names[0], "Virtual-%lu", (unsigned long)(output % 8 + 1));
        info->name = name; // the block the library frees is the record's own
        info->nameLen = (int)strlen(name);
    }
    return info;
}
