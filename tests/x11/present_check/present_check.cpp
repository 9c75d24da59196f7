// For the window tests: what the SDL back end puts on the X server is the
// display, pixel for pixel, whichever way it presents (the palette in the
// window's colormap, our shared memory in true colour, SDL's window
// surface, SDL's 8-bit surface: MOIRAY_SDL_PRESENT).
//   x11_present_check colormap|truecolour [--compositor|--managed|--deep]
// Opens the full-screen window, fills the display with noise in the 235
// entries of an animated palette, and after each of three changes (the
// first picture, a palette animation, a few new rows) presents and reads
// the screen back, through the installed colormap as a display shows it,
// until it shows the display or a second has passed. colormap: the pixel
// values must be the palette indices, also after another colormap was
// installed in the window's place (the window, override-redirect, whose
// colormap no window manager installs, puts its own back), after a palette
// step then, and after the window got the focus back, and the colours while
// a compositing manager runs, the indices again after it ended; truecolour:
// the pixel values must be the colours. --compositor: pose as a compositing
// manager first (a colormap would not reach the screen). --managed: a
// window manager runs, which may install colormaps of its own accord (twm
// puts back the colormap of the window with the focus): only what the
// screen shows is compared, whatever the pixel values. --deep: the same
// comparison, for a screen of 10 bits a channel (no pixel value is XRGB).
// Exit code 0 when every pixel agreed each time; 1 with the first pixel
// that differed; 2 when the window could not be opened or the command line
// is wrong.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "x11/present_check/screen.h"

static const Backend* Back;
static HDC Dc;
static HPALETTE Palette;
static std::vector<BYTE> Header(40 + 2 * 256);
static uint32_t Seed = 4321;

// Rows [top, bottom) of noise in the palette's entries.
static void DrawNoise(INT top, INT bottom) {
    const Display* d = DisplayGet();
    BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(Header.data());
    h->biSize = 40;
    h->biWidth = d->width;
    h->biHeight = 1;
    h->biPlanes = 1;
    h->biBitCount = 8;
    h->biClrUsed = 235;
    uint16_t* table = reinterpret_cast<uint16_t*>(Header.data() + 40);
    for (int i = 0; i < 235; i++) table[i] = (uint16_t)i;
    std::vector<BYTE> row((size_t)d->width + 4);
    for (INT y = top; y < bottom; y++) {
        for (INT x = 0; x < d->width; x++) {
            Seed = Seed * 214013u + 2531011u;
            row[x] = (BYTE)((Seed >> 16) % 235);
        }
        SetDIBitsToDevice(Dc, 0, y, d->width, 1, 0, 0, 0, 1, row.data(), reinterpret_cast<BITMAPINFO*>(Header.data()),
                          DIB_PAL_COLORS);
    }
}

static void Colours(int shift) {
    std::vector<PALETTEENTRY> entries(235);
    for (int e = 0; e < 235; e++)
        entries[e] = {(BYTE)(e + shift), (BYTE)(255 - e), (BYTE)((e * 7 + shift) & 0xFF), PC_RESERVED};
    if (!Palette) {
        std::vector<BYTE> block(4 + 4 * 235);
        LOGPALETTE* log = reinterpret_cast<LOGPALETTE*>(block.data());
        log->palVersion = 0x300;
        log->palNumEntries = 235;
        for (int e = 0; e < 235; e++) log->palPalEntry[e] = entries[e];
        Palette = CreatePalette(log);
        SelectPalette(Dc, Palette, FALSE);
        RealizePalette(Dc);
    } else {
        AnimatePalette(Palette, 0, 235, entries.data());
    }
}

static int AnyPixels; // --managed

// Present and look until the screen shows the display, its pixel values
// the palette indices (indices 1) or the colours (0); 1 when it did.
static int Shown(const char* after, int indices) {
    const Display* d = DisplayGet();
    std::vector<uint32_t> screen((size_t)d->width * d->height), raw(screen.size());
    int x = 0, y = 0;
    uint32_t want = 0, wantRaw = 0;
    DWORD start = GetTickCount();
    do {
        InputEvent event;
        while (Back->pollInput(&event)) {
        }
        Back->present();
        Back->wait(GetTickCount() + 10, 1);
        if (!ScreenRead(screen.data(), d->width, d->height, raw.data())) continue;
        for (y = 0; y < d->height; y++) {
            for (x = 0; x < d->width; x++) {
                size_t at = (size_t)y * d->width + x;
                want = DisplayPixel((INT)x, (INT)y);
                wantRaw = indices ? d->indices[at] * 0x010101u : want;
                if (screen[at] != want || (!AnyPixels && raw[at] != wantRaw)) break;
            }
            if (x < d->width) break;
        }
        if (y == d->height) return 1;
    } while (GetTickCount() - start < 1000);
    size_t at = (size_t)y * d->width + x;
    fprintf(stderr,
            "x11_present_check: after %s the screen shows %06X (pixel value %06X) at %d,%d, the display %06X (%06X)\n",
            after, (unsigned)screen[at], (unsigned)raw[at], x, y, (unsigned)want, (unsigned)wantRaw);
    return 0;
}

// A step's own action: 1 when it did what it should. Under --managed the
// window manager may undo an installation at once, which is no failure:
// what the screen shows then is checked all the same.
static int Done(int done, const char* what) {
    if (done || AnyPixels) return 1;
    fprintf(stderr, "x11_present_check: could not %s\n", what);
    return 0;
}

int main(int argc, char** argv) {
    int colormap = argc > 1 && strcmp(argv[1], "colormap") == 0;
    int compositor = argc > 2 && strcmp(argv[2], "--compositor") == 0;
    AnyPixels = argc > 2 && (strcmp(argv[2], "--managed") == 0 || strcmp(argv[2], "--deep") == 0);
    if (argc < 2 || (!colormap && strcmp(argv[1], "truecolour") != 0) || argc > 3 ||
        (argc == 3 && !compositor && !AnyPixels)) {
        fprintf(stderr, "usage: x11_present_check colormap|truecolour [--compositor|--managed|--deep]\n");
        return 2;
    }
    if (!ScreenOpen() || (compositor && !ScreenPoseAsCompositor())) {
        fprintf(stderr, "x11_present_check: no X display, or no compositing manager's selection\n");
        return 2;
    }
    PlatformConfig config = {};
    config.backend = SdlBackend();
    if (!PlatformInit(&config) || !DisplayGet()) {
        fprintf(stderr, "x11_present_check: no window (%s)\n", SdlLastError());
        return 2;
    }
    Back = config.backend;
    Dc = GetDC(0);
    Colours(0);
    DrawNoise(0, DisplayGet()->height);
    int ok = Shown("the first picture", colormap);
    if (ok) {
        Colours(77);
        ok = Shown("a palette animation", colormap);
    }
    if (ok) {
        DrawNoise(100, 105);
        ok = Shown("five new rows", colormap);
    }
    if (ok && colormap) {
        // another program (here: we; a window manager as the focus leaves
        // its windows) installs another colormap: the window puts its own back
        ok = Done(ScreenInstallDefault(1), "install the default colormap") &&
             Shown("the default colormap was installed", 1);
        if (ok) {
            Colours(150);
            ok = Shown("a palette animation after that", 1);
        }
        // ... and once more, and the focus goes away and comes back
        ok = ok && Done(ScreenInstallDefault(1), "install the default colormap") &&
             Done(ScreenFocusWindow(0) && ScreenFocusWindow(1), "move the focus away and back") &&
             Shown("the window got the focus back", 1);
        // a compositing manager starts, and ends
        ok = ok && Done(ScreenPoseAsCompositor(), "own the compositing manager's selection") &&
             Shown("a compositing manager started", 0);
        if (ok) {
            Colours(30);
            ok = Shown("a palette animation under the compositing manager", 0);
        }
        if (ok) {
            ScreenStopPosing();
            ok = Shown("the compositing manager ended", 1);
        }
    }
    ReleaseDC(0, Dc);
    ScreenClose();
    PlatformShutdown();
    return ok ? 0 : 1;
}
