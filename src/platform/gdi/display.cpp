// The emulated display: its framebuffer, the system palette and the record
// of what changed since the back end last presented it.
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

// Keeps the one display in static storage and lends out a pointer to it while it is open. One of
// its two pixel buffers exists at a time, bytes in modes 4 and 8 or XRGB words in mode 24, and the
// other pointer is null. Code that writes pixels reports the rows through DisplayMarkRows, which
// widens a single dirty span until DisplayTakeChanges reads and clears it. Creating, resizing or
// destroying frees the buffers, so a pixel pointer must not be kept across those calls.
static Display g_display;
static int g_displayOpen = 0;

// The sixteen colours of a VGA in its own order.
static const uint32_t kVgaColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The twenty static colours of the 256-colour device: ten at the bottom of
// the system palette and ten at the top.
static const uint32_t kStaticLow[10] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
};
static const uint32_t kStaticHigh[10] = {
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

const uint32_t* GdiVgaColours() { return kVgaColours; }

// Writes entries 0-9 and 246-255 only; entries 10-245 keep what the caller had in them.
void GdiStaticColours(uint32_t* palette) {
    for (int i = 0; i < 10; i++) {
        palette[i] = kStaticLow[i];
        palette[246 + i] = kStaticHigh[i];
    }
}

int DisplayCreate(INT width, INT height, int mode) {
    // A request that cannot be met leaves the display there is as it was.
    if (mode == 0) mode = 8;
    if (mode != 4 && mode != 8 && mode != 24) return 0;
    if (width <= 0 || height <= 0) return 0;
    // Both sides are widened before the multiplication, so the product is not limited to the range
    // of INT.
    size_t pixels = (size_t)width * (size_t)height;
    BYTE* indices = 0;
    uint32_t* rgb = 0;
    if (mode == 24)
        rgb = (uint32_t*)calloc(pixels, sizeof(uint32_t));
    else
        indices = (BYTE*)calloc(pixels, 1);
    if (!indices && !rgb) return 0;
    // The old display goes only now that the new buffer is in hand.
    DisplayDestroy();
    memset(&g_display, 0, sizeof g_display);
    g_display.width = width;
    g_display.height = height;
    g_display.mode = mode;
    g_display.indices = indices;
    g_display.rgb = rgb;
    // From here DisplayGet returns the display, with its size, mode and buffer already set when
    // the resets below run.
    g_displayOpen = 1;
    GdiSystemPaletteReset();
    GdiObjectsReset();
    GdiDCsReset();
    // The whole screen and the palette count as changed, so the first DisplayTakeChanges reports
    // rows [0, height).
    g_display.dirtyTop = 0;
    g_display.dirtyBottom = height;
    g_display.paletteChanged = 1;
    return 1;
}

void DisplayDestroy() {
    if (!g_displayOpen) return;
    // Device contexts hold handles of selected objects, so they are cleared before the objects
    // are.
    GdiDCsReset();
    GdiObjectsReset();
    free(g_display.indices);
    free(g_display.rgb);
    memset(&g_display, 0, sizeof g_display);
    g_displayOpen = 0;
}

// The old picture is not copied. Device contexts need no update, because GdiDCRegion reads the
// display's size at each call.
int DisplayResize(INT width, INT height) {
    if (!g_displayOpen || width <= 0 || height <= 0) return 0;
    size_t pixels = (size_t)width * (size_t)height;
    BYTE* indices = 0;
    uint32_t* rgb = 0;
    if (g_display.mode == 24)
        rgb = (uint32_t*)calloc(pixels, sizeof(uint32_t));
    else
        indices = (BYTE*)calloc(pixels, 1);
    if (!indices && !rgb) return 0;
    free(g_display.indices);
    free(g_display.rgb);
    g_display.indices = indices;
    g_display.rgb = rgb;
    g_display.width = width;
    g_display.height = height;
    g_display.dirtyTop = 0;
    g_display.dirtyBottom = height;
    g_display.paletteChanged = 1;
    // Counted here because the dirty span is set directly, without DisplayMarkRows.
    g_display.rowChanges++;
    return 1;
}

Display* DisplayGet() { return g_displayOpen ? &g_display : 0; }

// Keeps one span, not a list: marking [10, 20) and then [50, 60) leaves [10, 60), so the unchanged
// rows between are reported too.
void DisplayMarkRows(INT top, INT bottom) {
    if (!g_displayOpen) return;
    if (top < 0) top = 0;
    if (bottom > g_display.height) bottom = g_display.height;
    if (top >= bottom) return;
    g_display.rowChanges++;
    // An empty span is replaced, not widened: merging [50, 60) into the cleared 0, 0 would give
    // [0, 60).
    if (g_display.dirtyTop >= g_display.dirtyBottom) {
        g_display.dirtyTop = top;
        g_display.dirtyBottom = bottom;
        return;
    }
    if (top < g_display.dirtyTop) g_display.dirtyTop = top;
    if (bottom > g_display.dirtyBottom) g_display.dirtyBottom = bottom;
}

void DisplayMarkPalette() {
    if (g_displayOpen) g_display.paletteChanged = 1;
}

void DisplayTakeChanges(INT* top, INT* bottom, int* paletteChanged) {
    if (!g_displayOpen) {
        if (top) *top = 0;
        if (bottom) *bottom = 0;
        if (paletteChanged) *paletteChanged = 0;
        return;
    }
    // Must come before the fields are cleared, since its argument says whether this call found any
    // change.
    GdiRatesFrame(g_display.dirtyTop < g_display.dirtyBottom || g_display.paletteChanged);
    if (top) *top = g_display.dirtyTop;
    if (bottom) *bottom = g_display.dirtyBottom;
    if (paletteChanged) *paletteChanged = g_display.paletteChanged;
    // Cleared even when the caller passed null pointers, so a change not asked for is lost to
    // later calls.
    g_display.dirtyTop = 0;
    g_display.dirtyBottom = 0;
    g_display.paletteChanged = 0;
}

int DisplaySaveBits(const RECT* rect, DisplayBits* bits) {
    *bits = DisplayBits{};
    if (!g_displayOpen || !rect) return 0;
    RECT r = *rect;
    RECT screen = {0, 0, g_display.width, g_display.height};
    if (!GdiIntersect(&r, &screen)) return 0;
    size_t size = g_display.mode == 24 ? sizeof(uint32_t) : 1;
    // Saved rows are packed without gaps: a 100 x 50 rectangle takes 100 bytes a row and 5000 in
    // all in mode 8, four times that in mode 24.
    size_t row = (size_t)(r.right - r.left) * size;
    bits->pixels.resize(row * (size_t)(r.bottom - r.top));
    const BYTE* base = g_display.mode == 24 ? (const BYTE*)g_display.rgb : g_display.indices;
    for (INT y = r.top; y < r.bottom; y++)
        memcpy(&bits->pixels[row * (size_t)(y - r.top)], base + ((size_t)y * g_display.width + r.left) * size, row);
    bits->rect = r;
    bits->displayWidth = g_display.width;
    bits->displayHeight = g_display.height;
    bits->mode = g_display.mode;
    return 1;
}

int DisplayRestoreBits(DisplayBits* bits) {
    // The rectangle was cut to the display when saved, so an equal size keeps it in bounds and the
    // copy needs no clipping.
    int same = g_displayOpen && !bits->pixels.empty() && bits->displayWidth == g_display.width &&
               bits->displayHeight == g_display.height && bits->mode == g_display.mode;
    if (same) {
        const RECT& r = bits->rect;
        size_t size = g_display.mode == 24 ? sizeof(uint32_t) : 1;
        size_t row = (size_t)(r.right - r.left) * size;
        BYTE* base = g_display.mode == 24 ? (BYTE*)g_display.rgb : g_display.indices;
        for (INT y = r.top; y < r.bottom; y++)
            memcpy(base + ((size_t)y * g_display.width + r.left) * size, &bits->pixels[row * (size_t)(y - r.top)], row);
        DisplayMarkRows(r.top, r.bottom);
    }
    *bits = DisplayBits{};
    return same;
}

// A point outside the display gives 0, which cannot be told from a black pixel.
uint32_t DisplayPixel(INT x, INT y) {
    if (!g_displayOpen || x < 0 || y < 0 || x >= g_display.width || y >= g_display.height) return 0;
    size_t at = (size_t)y * g_display.width + x;
    if (g_display.mode == 24) return g_display.rgb[at];
    return g_display.systemPalette[g_display.indices[at]];
}
