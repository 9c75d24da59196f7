// For the window tests: what the SDL back end puts on the X server is the
// display, pixel for pixel, whichever way it presents (our shared memory,
// SDL's window surface, SDL's 8-bit surface: MOIRAY_SDL_PRESENT).
//   x11_present_check
// Opens the full-screen window, fills the display with noise in the 235
// entries of an animated palette, and after each of three changes (the
// first picture, a palette animation, a few new rows) presents and reads
// the screen back until it shows the display or a second has passed.
// Exit code 0 when every pixel agreed each time; 1 with the first pixel
// that differed; 2 when the window could not be opened.
#include <cstdio>
#include <cstdlib>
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

// Present and look until the screen shows the display; 1 when it did.
static int Shown(const char* after) {
    const Display* d = DisplayGet();
    std::vector<uint32_t> screen((size_t)d->width * d->height);
    int x = 0, y = 0;
    DWORD start = GetTickCount();
    do {
        Back->present();
        Back->wait(GetTickCount() + 10, 1);
        if (!ScreenRead(screen.data(), d->width, d->height)) continue;
        for (y = 0; y < d->height; y++) {
            for (x = 0; x < d->width; x++)
                if (screen[(size_t)y * d->width + x] != DisplayPixel((INT)x, (INT)y)) break;
            if (x < d->width) break;
        }
        if (y == d->height) return 1;
    } while (GetTickCount() - start < 1000);
    fprintf(stderr, "x11_present_check: after %s the screen shows %06X at %d,%d, the display %06X\n", after,
            (unsigned)screen[(size_t)y * d->width + x], x, y, (unsigned)DisplayPixel((INT)x, (INT)y));
    return 0;
}

int main() {
    PlatformConfig config = {};
    config.backend = SdlBackend();
    if (!PlatformInit(&config) || !DisplayGet() || !ScreenOpen()) {
        fprintf(stderr, "x11_present_check: no window (%s)\n", SdlLastError());
        return 2;
    }
    Back = config.backend;
    Dc = GetDC(0);
    Colours(0);
    DrawNoise(0, DisplayGet()->height);
    int ok = Shown("the first picture");
    if (ok) {
        Colours(77);
        ok = Shown("a palette animation");
    }
    if (ok) {
        DrawNoise(100, 105);
        ok = Shown("five new rows");
    }
    ReleaseDC(0, Dc);
    ScreenClose();
    PlatformShutdown();
    return ok ? 0 : 1;
}
