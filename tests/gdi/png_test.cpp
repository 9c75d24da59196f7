// The display written as a PNG and read back with libpng.
#include <png.h>

#include <cstdio>
#include <string>

#include "gdi/gdi_fixture.h"

namespace {

// ok becomes 1 only once a whole 8-bit RGB image has been read, so check it before calling At,
// which does no bounds check. rgb holds three bytes a pixel, top row first, with no padding
// between rows.
struct Picture {
    int ok = 0;
    png_uint_32 width = 0, height = 0;
    int colourType = -1, bitDepth = 0;
    std::vector<BYTE> rgb;
    // The result is 0xRRGGBB. In a picture 97 wide, (10, 5) starts at byte (5 * 97 + 10) * 3 =
    // 1485, and the bytes 12, 34, 56 there give 0x0C2238.
    uint32_t At(int x, int y) const {
        const BYTE* p = &rgb[((size_t)y * width + x) * 3];
        return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
    }
};

Picture ReadPng(const std::string& path) {
    Picture pic;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return pic;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error in the calls below by jumping back here, so this branch must free
    // the structs and close the file itself.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, 0);
        fclose(f);
        pic.ok = 0;
        return pic;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    pic.width = png_get_image_width(png, info);
    pic.height = png_get_image_height(png, info);
    pic.colourType = png_get_color_type(png, info);
    pic.bitDepth = png_get_bit_depth(png, info);
    // Another colour type or depth leaves ok at 0 but keeps the size and type that were read.
    if (pic.colourType == PNG_COLOR_TYPE_RGB && pic.bitDepth == 8) {
        pic.rgb.resize((size_t)pic.width * pic.height * 3);
        for (png_uint_32 y = 0; y < pic.height; y++) png_read_row(png, &pic.rgb[(size_t)y * pic.width * 3], 0);
        // Reading to the end makes a file cut short after its last row fail too, before ok is set.
        png_read_end(png, 0);
        pic.ok = 1;
    }
    png_destroy_read_struct(&png, &info, 0);
    fclose(f);
    return pic;
}

TEST_F(GdiTest, PngHoldsTheColoursOnScreen) {
    Restart(97, 41, DISPLAY_MODE_8); // odd sizes
    UseSaverPalette();
    PatBlt(dc, 0, 0, 97, 41, WHITENESS);
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(200));
    // Right and bottom are exclusive: the fill covers columns 10 to 19 and rows 5 to 14, so (19,
    // 14) is inside and (20, 14) is not.
    RECT r = {10, 5, 20, 15};
    FillRect(dc, &r, b);
    DeleteObject(b);
    PatBlt(dc, 96, 40, 1, 1, BLACKNESS);
    // Animated after drawing: the picture shows the colour of the moment.
    PALETTEENTRY e = {12, 34, 56, PC_RESERVED};
    AnimatePalette(palette, 200, 1, &e);
    std::string path = ProfilePath("shot.png");
    ASSERT_EQ(DisplayWritePng(path.c_str()), 1);
    Picture pic = ReadPng(path);
    ASSERT_TRUE(pic.ok);
    EXPECT_EQ(pic.width, 97u);
    EXPECT_EQ(pic.height, 41u);
    EXPECT_EQ(pic.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pic.At(10, 5), 0x0C2238u);
    EXPECT_EQ(pic.At(19, 14), 0x0C2238u);
    EXPECT_EQ(pic.At(20, 14), 0xFFFFFFu);
    EXPECT_EQ(pic.At(96, 40), 0x000000u);
}

TEST_F(GdiTest, PngOfTheTrueColourDevice) {
    Restart(16, 8, DISPLAY_MODE_24);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    // Only the left half is filled; (8, 7) just beyond it must still have the black of a fresh
    // screen.
    RECT r = {0, 0, 8, 8};
    FillRect(dc, &r, b);
    DeleteObject(b);
    std::string path = ProfilePath("true.png");
    ASSERT_EQ(DisplayWritePng(path.c_str()), 1);
    Picture pic = ReadPng(path);
    ASSERT_TRUE(pic.ok);
    EXPECT_EQ(pic.At(7, 7), 0x010203u);
    EXPECT_EQ(pic.At(8, 7), 0x000000u);
}

TEST_F(GdiTest, PngToAPlaceThatCannotBeWrittenFails) {
    std::string path = ProfilePath("missing-dir/shot.png");
    EXPECT_EQ(DisplayWritePng(path.c_str()), 0);
    // The failed write must not leave a file behind either.
    EXPECT_EQ(fopen(path.c_str(), "rb"), nullptr);
    EXPECT_EQ(DisplayWritePng(""), 0);
    EXPECT_EQ(DisplayWritePng(nullptr), 0);
}

} // namespace
