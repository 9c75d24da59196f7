// Conversion of the framebuffer to XRGB through the system palette: the
// back end's hot path when it presents the display.
#include <cstring>

#include "platform/gdi/gdi_internal.h"

static void ConvertRowPlain(uint32_t* out, const BYTE* in, int width, const uint32_t* palette) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        uint32_t four;
        memcpy(&four, in + x, 4);
        out[x] = palette[four & 0xFF];
        out[x + 1] = palette[(four >> 8) & 0xFF];
        out[x + 2] = palette[(four >> 16) & 0xFF];
        out[x + 3] = palette[four >> 24];
    }
    for (; x < width; x++) out[x] = palette[in[x]];
}

void GdiConvertRow(INT y, uint32_t* out) {
    Display* d = DisplayGet();
    if (!d || y < 0 || y >= d->height) return;
    if (d->mode == 24) memcpy(out, d->rgb + (size_t)y * d->width, (size_t)d->width * 4);
    else ConvertRowPlain(out, d->indices + (size_t)y * d->width, d->width, d->systemPalette);
}

void DisplayConvertXRGB(uint32_t* out, int pitch, INT top, INT bottom) {
    Display* d = DisplayGet();
    if (!d || !out) return;
    if (top < 0) top = 0;
    if (bottom > d->height) bottom = d->height;
    for (INT y = top; y < bottom; y++) {
        uint32_t* row = out + (size_t)y * pitch;
        if (d->mode == 24) {
            memcpy(row, d->rgb + (size_t)y * d->width, (size_t)d->width * 4);
        } else {
            ConvertRowPlain(row, d->indices + (size_t)y * d->width, d->width, d->systemPalette);
        }
    }
}
