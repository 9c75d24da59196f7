// Writing the display as an 8-bit RGB PNG (libpng).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

// libpng reports errors by jumping back to the setjmp below; nothing with a
// destructor lives in this function, so the jump is safe.
static int WritePngRows(FILE* file, Display* d, uint32_t* xrgb, png_bytep rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, 0);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, file);
    // Snapshots are written often (tests, moiray-render): fast compression
    // with the one filter that suits these smooth rows costs a quarter of
    // the default's time for files about a third larger.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, (png_uint_32)d->width, (png_uint_32)d->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (INT y = 0; y < d->height; y++) {
        GdiConvertRow(y, xrgb);
        for (INT x = 0; x < d->width; x++) {
            rgb[3 * x] = (png_byte)(xrgb[x] >> 16);
            rgb[3 * x + 1] = (png_byte)(xrgb[x] >> 8);
            rgb[3 * x + 2] = (png_byte)xrgb[x];
        }
        png_write_row(png, rgb);
    }
    png_write_end(png, 0);
    png_destroy_write_struct(&png, &info);
    return 1;
}

int DisplayWritePng(const char* path) {
    Display* d = DisplayGet();
    if (!d || !path || !*path) return 0;
    uint32_t* xrgb = (uint32_t*)malloc((size_t)d->width * 4);
    png_bytep rgb = (png_bytep)malloc((size_t)d->width * 3);
    FILE* file = (xrgb && rgb) ? fopen(path, "wb") : 0;
    int ok = 0;
    if (file) {
        ok = WritePngRows(file, d, xrgb, rgb);
        if (fclose(file) != 0) ok = 0;
        if (!ok) remove(path); // no half-written picture is left behind
    }
    free(xrgb);
    free(rgb);
    return ok;
}
