// The rates line (--fps): the frames the back end presented and the palette
// steps the program made in the last second, as a small line of white text
// on black in the top-left corner. It is drawn over what a back end
// presents (the conversion of the display's rows, convert.cpp), never into
// the display: the saver's pixels, snapshots and moiray-render's pictures
// do not hold it. Counted by DisplayTakeChanges (a frame with something in
// it) and AnimatePalette (a step); renewed once a second.
#include <cstdio>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/platform.h"

// The glyphs, 5 x 7, one row a byte (bit 4 the left column).
static const struct {
    char c;
    BYTE rows[7];
} Glyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}}, {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
};
enum : int { GlyphWidth = 5, GlyphHeight = 7, CellWidth = 6, Margin = 2, LineLength = 40 };
enum : int { MaskWidth = (LineLength * CellWidth + 2 * Margin) * 2, MaskHeight = (GlyphHeight + 2 * Margin) * 2 };

static struct {
    int on;
    DWORD periodStart; // tick count at which the counted second began
    int started;
    unsigned frames, steps; // in the period so far
    char text[LineLength + 1];
    // what the line covers: 0 nothing, 1 the black box, 2 a letter's pixel
    BYTE mask[MaskHeight][MaskWidth];
    INT width, height; // of the box
} Rates;

void PlatformShowRates(int on) {
    memset(&Rates, 0, sizeof Rates);
    Rates.on = on ? 1 : 0;
}

const char* DisplayRatesText() { return Rates.on ? Rates.text : ""; }

// The line as the mask, at scale (1, or 2 on a dense screen).
static void Render() {
    int scale = PlatformDpi() >= 144 ? 2 : 1;
    memset(Rates.mask, 0, sizeof Rates.mask);
    int length = (int)strlen(Rates.text);
    Rates.width = (INT)((length * CellWidth - 1 + 2 * Margin) * scale);
    Rates.height = (INT)((GlyphHeight + 2 * Margin) * scale);
    for (int y = 0; y < Rates.height; y++)
        for (int x = 0; x < Rates.width; x++) Rates.mask[y][x] = 1;
    for (int k = 0; k < length; k++) {
        const BYTE* rows = 0;
        for (const auto& g : Glyphs)
            if (g.c == Rates.text[k]) rows = g.rows;
        if (!rows) continue; // a blank
        for (int gy = 0; gy < GlyphHeight; gy++)
            for (int gx = 0; gx < GlyphWidth; gx++) {
                if (!(rows[gy] & (0x10 >> gx))) continue;
                for (int sy = 0; sy < scale; sy++)
                    for (int sx = 0; sx < scale; sx++)
                        Rates.mask[(Margin + gy) * scale + sy][(Margin + k * CellWidth + gx) * scale + sx] = 2;
            }
    }
}

// A second has passed: the counts become the line, and its rows are to be
// presented again.
static void Renew() {
    DWORD now = GetTickCount();
    if (!Rates.started) {
        Rates.started = 1;
        Rates.periodStart = now;
        snprintf(Rates.text, sizeof Rates.text, "0 fps 0 steps/s");
        Render();
        DisplayMarkRows(0, Rates.height);
        return;
    }
    DWORD elapsed = now - Rates.periodStart;
    if (elapsed < 1000) return;
    unsigned fps = (unsigned)((Rates.frames * 1000u + elapsed / 2) / elapsed);
    unsigned sps = (unsigned)((Rates.steps * 1000u + elapsed / 2) / elapsed);
    snprintf(Rates.text, sizeof Rates.text, "%u fps %u steps/s", fps, sps);
    Rates.frames = Rates.steps = 0;
    Rates.periodStart = now;
    INT before = Rates.height;
    Render();
    DisplayMarkRows(0, before > Rates.height ? before : Rates.height);
}

void GdiRatesFrame(int changed) {
    if (!Rates.on) return;
    Renew();
    if (changed) Rates.frames++;
}

void GdiRatesStep() {
    if (!Rates.on) return;
    Renew();
    Rates.steps++;
}

void DisplayDrawRates(uint32_t* out, int pitch, INT top, INT bottom) {
    Display* d = DisplayGet();
    if (d && out) GdiRatesDraw(d, d->systemPalette, out, pitch, top, bottom);
}

void GdiRatesDraw(const Display* d, const uint32_t* palette, uint32_t* out, int pitch, INT top, INT bottom) {
    if (!Rates.on || !Rates.started) return;
    // the static black and white: pixel values through the caller's palette
    uint32_t black = 0, white = 0xFFFFFF;
    if (d->mode != 24) {
        black = palette[0];
        white = palette[d->mode == 4 ? 15 : 255];
    }
    INT right = Rates.width < d->width ? Rates.width : d->width;
    for (INT y = top < 0 ? 0 : top; y < bottom && y < Rates.height && y < d->height; y++) {
        uint32_t* row = out + (size_t)y * pitch;
        for (INT x = 0; x < right; x++)
            if (Rates.mask[y][x]) row[x] = Rates.mask[y][x] == 2 ? white : black;
    }
}
