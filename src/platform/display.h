// The one emulated display, shared by both back ends and by tests.
//
// Palette modes (8 and 4 bits): the framebuffer holds one byte per pixel, an
// index into the system palette (256 entries in mode 8, of which 0-9 and
// 246-255 are the static colours; 16 VGA colours in mode 4). True colour
// (mode 24): the framebuffer holds one XRGB value per pixel.
#pragma once

#include <vector>

#include "platform/win16.h"

struct Display {
    INT width;
    INT height;
    int mode;                    // 4, 8 or 24
    BYTE* indices;               // width * height, modes 4 and 8 (0 in mode 24)
    uint32_t* rgb;               // width * height XRGB, mode 24 (0 otherwise)
    uint32_t systemPalette[256]; // XRGB (0x00RRGGBB) of each system entry
    // changes since the last DisplayTakeChanges
    INT dirtyTop;    // first changed row
    INT dirtyBottom; // one past the last changed row; top >= bottom: none
    int paletteChanged;
    uint32_t rowChanges; // counts the drawing calls that changed rows (wraps)
};

// Created by PlatformInit, destroyed by PlatformShutdown. mode is 4, 8 or 24
// (0 is taken as 8). PlatformInit takes it from PlatformConfig.displayMode,
// or, when that is 0, from the environment variable MOIRAY_DEPTH ("4", "8" or
// "24"; anything else means 8). Tests choose it through the harness's
// StartPlatform. Returns 1, or 0 for a bad size or mode or no memory (the
// display there was then stays).
// Creating the display also starts the GDI afresh: the static colours in the
// system palette, no device contexts, only the stock objects.
int DisplayCreate(INT width, INT height, int mode);
void DisplayDestroy();
Display* DisplayGet();
// The display at another size, all black, keeping its mode, the system
// palette and the GDI's objects (fonts, brushes, palettes) and device
// contexts. Called by the window system when the back end's window takes
// the size of the dialog it hosts (Backend.hostWindow). 1 on success, 0
// for a bad size or no memory (the display stays as it was).
int DisplayResize(INT width, INT height);

// A copy of part of the display in its own pixels (palette indices in modes
// 4 and 8, so that palette animation goes on where they are put back; XRGB
// in mode 24): what a pop-up window of a class with CS_SAVEBITS covers
// while it shows, taken by the window system as the window appears and put
// back as it goes (user/window.cpp).
struct DisplayBits {
    RECT rect = {0, 0, 0, 0}; // screen coordinates inside the display; empty: nothing kept
    INT displayWidth = 0;     // the display as it was when they were taken:
    INT displayHeight = 0;    // one resized since takes nothing back
    int mode = 0;
    std::vector<BYTE> pixels; // rect's rows one after the other
};
// Copy what rect (cut to the display) shows into bits. 0, and bits empty,
// when none of it is on the display or there is no display.
int DisplaySaveBits(const RECT* rect, DisplayBits* bits);
// Put bits back where they were taken and mark their rows changed, then
// empty them. 0 when nothing was written: bits empty, or the display has
// another size or mode than when they were taken.
int DisplayRestoreBits(DisplayBits* bits);

// Mark rows [top, bottom) changed (the drawing calls do this).
void DisplayMarkRows(INT top, INT bottom);
void DisplayMarkPalette();
// Read and clear what changed since the last call.
void DisplayTakeChanges(INT* top, INT* bottom, int* paletteChanged);

// Rows [top, bottom) of the display as XRGB through the system palette into
// out, whose rows are pitch pixels apart (out points at row 0).
void DisplayConvertXRGB(uint32_t* out, int pitch, INT top, INT bottom);
// The same through 256 colours of the caller's instead of the system
// palette (modes 4 and 8; mode 24 copies its pixels): the SDL back end's
// pixel values of a window whose colormap holds the palette.
void DisplayConvertThrough(const uint32_t* palette, uint32_t* out, int pitch, INT top, INT bottom);
// 1 (the default): large conversions use AVX-512 VBMI when the processor
// has it; 0: never (tests and benchmarks compare the two ways).
extern int16_t DisplayConvertAllowAvx512;
// The rates line (PlatformShowRates): the text it shows now, "" when off.
// It is drawn over what DisplayConvertXRGB and DisplayConvertThrough give,
// never into the display. DisplayDrawRates draws it alone over XRGB rows
// [top, bottom) of out (pitch pixels apart), for a back end that presents
// the display's indices some other way (an 8-bit surface).
const char* DisplayRatesText();
void DisplayDrawRates(uint32_t* out, int pitch, INT top, INT bottom);
// The colour a pixel shows, XRGB.
uint32_t DisplayPixel(INT x, INT y);
// The whole display as an 8-bit RGB PNG. 1 on success.
int DisplayWritePng(const char* path);
// The system-palette entry that a logical palette entry is realised at, or -1.
int PaletteSystemIndex(HPALETTE palette, UINT entry);
