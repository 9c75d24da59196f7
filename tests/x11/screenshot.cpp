// For the window tests: the whole screen as a display shows it, each pixel
// value through the colormap installed now (ImageMagick's import takes the
// values as the root window's true colours, which the saver's window holds
// only where its colormap does not carry the palette).
//   x11_screenshot FILE.png
// Writes an 8-bit RGB PNG of the screen of $DISPLAY. Exit code 0 when
// written, 1 when the screen could not be read or the file written.
#include <png.h>

#include <cstdio>
#include <vector>

#include <X11/Xlib.h>

#include "x11/present_check/screen.h"

static int WritePng(const char* path, const std::vector<uint32_t>& pixels, int width, int height) {
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
    png_infop info = png ? png_create_info_struct(png) : 0;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : 0);
        fclose(file);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<png_byte> row((size_t)width * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t c = pixels[(size_t)y * width + x];
            row[(size_t)x * 3] = (png_byte)(c >> 16);
            row[(size_t)x * 3 + 1] = (png_byte)(c >> 8);
            row[(size_t)x * 3 + 2] = (png_byte)c;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, 0);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: x11_screenshot FILE.png\n");
        return 1;
    }
    Display* x = XOpenDisplay(0);
    if (!x) {
        fprintf(stderr, "x11_screenshot: no X display\n");
        return 1;
    }
    int width = DisplayWidth(x, DefaultScreen(x)), height = DisplayHeight(x, DefaultScreen(x));
    XCloseDisplay(x);
    std::vector<uint32_t> pixels((size_t)width * height);
    if (!ScreenOpen() || !ScreenRead(pixels.data(), width, height, 0)) {
        fprintf(stderr, "x11_screenshot: the screen could not be read\n");
        return 1;
    }
    ScreenClose();
    if (!WritePng(argv[1], pixels, width, height)) {
        fprintf(stderr, "x11_screenshot: %s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
