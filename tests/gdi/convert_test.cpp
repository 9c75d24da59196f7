// Conversion of the framebuffer to XRGB for presentation.
#include <algorithm>
#include <tuple>

#include "gdi/gdi_fixture.h"

namespace {

// Fill the screen with a pattern of palette entries, smooth or like noise,
// and return the entry at each pixel.
std::vector<int> DrawPattern(HDC dc, INT width, INT height, int noisy = 0) {
    std::vector<int> entry((size_t)width * height);
    DibHeader h = MakeDibHeader(width, 1, 235);
    std::vector<BYTE> row(width + 4);
    uint32_t seed = 99;
    for (INT y = 0; y < height; y++) {
        for (INT x = 0; x < width; x++) {
            seed = seed * 214013u + 2531011u;
            int e = noisy ? (int)((seed >> 16) % 235) : (x / 4 + y / 3) % 235;
            row[x] = (BYTE)e;
            entry[(size_t)y * width + x] = e;
        }
        SetDIBitsToDevice(dc, 0, y, width, 1, 0, 0, 0, 1, row.data(), h.get(), DIB_PAL_COLORS);
    }
    return entry;
}

struct Size {
    INT width, height;
    int noisy;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height << (s.noisy ? " noise" : " smooth"); }
// A size, and whether large conversions may use AVX-512 (where the processor
// has it; elsewhere both runs take the same way).
class ConvertSizes : public GdiTest, public ::testing::WithParamInterface<std::tuple<Size, int>> {
protected:
    void TearDown() override {
        DisplayConvertAllowAvx512 = 1;
        GdiTest::TearDown();
    }
};

// Large frames go through the pair table (or AVX-512), small ones pixel by
// pixel; odd widths exercise the tail of each row, and a pitch of three
// pixels more than the width puts every row at another alignment. Every way
// must agree with the palette and leave the pixels between rows alone.
TEST_P(ConvertSizes, WholeFrameMatchesThePalette) {
    const Size size = std::get<0>(GetParam());
    const INT w = size.width, hgt = size.height;
    const int pitch = w + 3;
    DisplayConvertAllowAvx512 = (int16_t)std::get<1>(GetParam());
    Restart(w, hgt, DISPLAY_MODE_8);
    UseSaverPalette();
    std::vector<int> entry = DrawPattern(dc, w, hgt, size.noisy);
    for (int round = 0; round < 2; round++) {
        std::vector<uint32_t> out((size_t)pitch * hgt, 0xDEADBEEF);
        DisplayConvertXRGB(out.data(), pitch, 0, hgt);
        std::vector<PALETTEENTRY> now(235);
        GetPaletteEntries(palette, 0, 235, now.data());
        for (INT y = 0; y < hgt; y++) {
            for (INT x = 0; x < w; x++)
                ASSERT_EQ(out[(size_t)y * pitch + x], Xrgb(now[entry[(size_t)y * w + x]]))
                    << x << "," << y << " round " << round;
            for (INT x = w; x < pitch; x++) ASSERT_EQ(out[(size_t)y * pitch + x], 0xDEADBEEFu) << x << "," << y;
        }
        // Animate and convert again: the new colours must show, not the old ones.
        std::vector<PALETTEENTRY> fresh(235);
        for (int e = 0; e < 235; e++) fresh[e] = {(BYTE)(e ^ 0x55), (BYTE)(e * 3), 200, PC_RESERVED};
        AnimatePalette(palette, 0, 235, fresh.data());
    }
}

class ConvertThrough : public GdiTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        DisplayConvertAllowAvx512 = 1;
        GdiTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Sizes, ConvertSizes,
                         ::testing::Combine(::testing::Values(Size{640, 480, 0}, Size{640, 480, 1}, Size{1023, 517, 0},
                                                              Size{1023, 517, 1}, Size{3840, 72, 0}, Size{37, 9, 0},
                                                              Size{5, 3, 1}),
                                            ::testing::Values(0, 1)));

// Through a palette of the caller's (the SDL back end's ramp of pixel
// values for a window whose colormap holds the colours), in turns with the
// system palette, large and small, each way: the pair table or planes built
// for one must never serve the other.
TEST_P(ConvertThrough, AlternatesWithTheSystemPalette) {
    DisplayConvertAllowAvx512 = (int16_t)GetParam();
    UseSaverPalette();
    std::vector<int> entry = DrawPattern(dc, 640, 480);
    const Display* d = DisplayGet();
    uint32_t ramp[256];
    for (int i = 0; i < 256; i++) ramp[i] = (uint32_t)i * 0x010101u;
    std::vector<uint32_t> out((size_t)640 * 480);
    for (int round = 0; round < 2; round++) {
        for (INT top : {0, 300}) {
            INT bottom = top ? 303 : 480; // the whole frame, then three rows
            DisplayConvertXRGB(out.data(), 640, top, bottom);
            for (size_t i = (size_t)top * 640; i < (size_t)bottom * 640; i++)
                ASSERT_EQ(out[i], d->systemPalette[d->indices[i]]) << i << " round " << round;
            DisplayConvertThrough(ramp, out.data(), 640, top, bottom);
            for (size_t i = (size_t)top * 640; i < (size_t)bottom * 640; i++)
                ASSERT_EQ(out[i], d->indices[i] * 0x010101u) << i << " round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Avx512, ConvertThrough, ::testing::Values(0, 1));

// The planes of the AVX-512 way hold no top byte: a system palette with one
// (which the platform never makes, but the record allows) is converted the
// other way, exactly.
TEST_F(GdiTest, LargeConversionKeepsATopByteOfThePalette) {
    UseSaverPalette();
    std::vector<int> entry = DrawPattern(dc, 640, 480);
    Display* d = DisplayGet();
    const int marked = d->indices[(size_t)240 * 640 + 320];
    d->systemPalette[marked] |= 0x5A000000u;
    std::vector<uint32_t> out((size_t)640 * 480);
    DisplayConvertXRGB(out.data(), 640, 0, 480);
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], d->systemPalette[d->indices[i]]) << i;
    EXPECT_EQ(out[(size_t)240 * 640 + 320] >> 24, 0x5Au);
}

TEST_F(GdiTest, ConvertingSomeRowsTouchesOnlyThoseRowsAndThePitch) {
    UseSaverPalette();
    PatBlt(dc, 0, 0, 640, 480, WHITENESS);
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(5));
    RECT r = {0, 100, 640, 103};
    FillRect(dc, &r, b);
    DeleteObject(b);
    const int pitch = 700;
    std::vector<uint32_t> out((size_t)pitch * 480, 0x12345678);
    DisplayConvertXRGB(out.data(), pitch, 99, 103);
    EXPECT_EQ(out[(size_t)98 * pitch], 0x12345678u);
    EXPECT_EQ(out[(size_t)99 * pitch + 639], 0xFFFFFFu);
    EXPECT_EQ(out[(size_t)99 * pitch + 640], 0x12345678u);
    for (int y = 100; y < 103; y++) EXPECT_EQ(out[(size_t)y * pitch + 321], Xrgb(EntryColour(5))) << y;
    EXPECT_EQ(out[(size_t)103 * pitch], 0x12345678u);
    // Rows outside the display are ignored.
    DisplayConvertXRGB(out.data(), pitch, 470, 600);
    EXPECT_EQ(out[(size_t)479 * pitch], 0xFFFFFFu);
}

class RowsAfterAnimation : public GdiTest, public ::testing::WithParamInterface<int> {};

TEST_P(RowsAfterAnimation, ShowTheNewColours) {
    // A full frame first, then an animation, then only a few rows: those rows
    // must show the colours of now, not of the full frame.
    UseSaverPalette();
    std::vector<int> entry = DrawPattern(dc, 640, 480, GetParam());
    std::vector<uint32_t> out((size_t)640 * 480);
    DisplayConvertXRGB(out.data(), 640, 0, 480);
    std::vector<PALETTEENTRY> fresh(235);
    for (int e = 0; e < 235; e++) fresh[e] = {(BYTE)e, (BYTE)e, (BYTE)(255 - e), PC_RESERVED};
    AnimatePalette(palette, 0, 235, fresh.data());
    DisplayConvertXRGB(out.data(), 640, 200, 203);
    for (size_t i = (size_t)200 * 640; i < (size_t)203 * 640; i++) ASSERT_EQ(out[i], Xrgb(fresh[entry[i]])) << i;
    // And with the palette unchanged since a full frame, a few rows agree too.
    DisplayConvertXRGB(out.data(), 640, 0, 480);
    std::fill(out.begin(), out.end(), 0u);
    DisplayConvertXRGB(out.data(), 640, 10, 12);
    for (size_t i = (size_t)10 * 640; i < (size_t)12 * 640; i++) ASSERT_EQ(out[i], Xrgb(fresh[entry[i]])) << i;
}

INSTANTIATE_TEST_SUITE_P(Content, RowsAfterAnimation, ::testing::Values(0, 1));

TEST_F(GdiTest, TrueColourConversionCopiesThePixels) {
    Restart(33, 4, DISPLAY_MODE_24);
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    RECT r = {32, 3, 33, 4};
    FillRect(dc, &r, b);
    DeleteObject(b);
    std::vector<uint32_t> out(33 * 4, 7);
    DisplayConvertXRGB(out.data(), 33, 0, 4);
    EXPECT_EQ(out[33 * 4 - 1], 0x0A141Eu);
    EXPECT_EQ(out[0], 0u);
}

TEST_F(GdiTest, ChangesAreTakenOnce) {
    INT top, bottom;
    int changed;
    // A new display is all changed, palette included.
    DisplayTakeChanges(&top, &bottom, &changed);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 480);
    EXPECT_EQ(changed, 1);
    DisplayTakeChanges(&top, &bottom, &changed);
    EXPECT_GE(top, bottom);
    EXPECT_EQ(changed, 0);
    DisplayMarkRows(470, 900);
    DisplayMarkRows(-5, 2);
    DisplayMarkPalette();
    DisplayTakeChanges(&top, &bottom, &changed);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 480);
    EXPECT_EQ(changed, 1);
    UseSaverPalette();
    DisplayTakeChanges(&top, &bottom, &changed);
    EXPECT_EQ(changed, 1); // realising put new colours into the system palette
}

TEST_F(GdiTest, PixelsOutsideTheDisplayReadAsBlack) {
    PatBlt(dc, 0, 0, 640, 480, WHITENESS);
    EXPECT_EQ(DisplayPixel(-1, 0), 0u);
    EXPECT_EQ(DisplayPixel(640, 0), 0u);
    EXPECT_EQ(DisplayPixel(0, 480), 0u);
    EXPECT_EQ(DisplayPixel(639, 479), 0xFFFFFFu);
}

} // namespace
