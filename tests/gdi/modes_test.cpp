// The 16-colour and true-colour devices: no palette animation, colours
// resolved when drawn.
#include <cstdlib>

#include "gdi/gdi_fixture.h"

namespace {

// Restarts the platform in other display modes and checks what the device reports and how colours
// reach the screen. Neither the 16-colour nor the true-colour device maps logical palette entries
// into a system palette: an entry becomes a colour at the moment of drawing, so animation leaves
// old pixels alone and affects only later drawing. Restart swaps the dc for a new one, so tests
// call it before making palettes or brushes. The last tests cover creating a display directly and
// choosing its mode from the environment.
TEST_F(GdiTest, SixteenColourDeviceReportsAVga) {
    Restart(640, 480, DISPLAY_MODE_4);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 4);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 16);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
}

TEST_F(GdiTest, SixteenColourDeviceDrawsTheNearestVgaColour) {
    Restart(640, 480, DISPLAY_MODE_4);
    LogPaletteBlock b = MakeLogPalette(4, PC_RESERVED);
    // In the red channel 200 is 55 away from 255 but 72 from 128, while 100 is 28 away from 128
    // and 100 from 0.
    b.entries()[0] = {200, 10, 10, PC_RESERVED};   // red is nearer than dark red
    b.entries()[1] = {100, 0, 0, PC_RESERVED};     // dark red
    b.entries()[2] = {20, 20, 20, PC_RESERVED};    // black
    b.entries()[3] = {170, 170, 170, PC_RESERVED}; // light grey (192) beats dark grey (128)
    HPALETTE p = CreatePalette(b.get());
    SelectPalette(dc, p, FALSE);
    // Nothing is mapped, so realising returns 0 and entries have no system index, yet brushes can
    // still draw through them.
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_EQ(PaletteSystemIndex(p, 0), -1);
    const uint32_t want[4] = {0xFF0000, 0x800000, 0x000000, 0xC0C0C0};
    for (int e = 0; e < 4; e++) {
        HBRUSH br = CreateSolidBrush(PALETTEINDEX(e));
        RECT r = {(INT)(e * 2), 0, (INT)(e * 2 + 2), 2};
        FillRect(dc, &r, br);
        DeleteObject(br);
        EXPECT_EQ(DisplayPixel(e * 2, 1), want[e]) << e;
        // The framebuffer byte has to be one of the device's 16 colour numbers.
        EXPECT_LT(DisplayGet()->indices[e * 2], 16);
    }
    // The colours were resolved when drawn: animation changes nothing on screen.
    PALETTEENTRY white[4];
    for (auto& w : white) w = {255, 255, 255, PC_RESERVED};
    AnimatePalette(p, 0, 4, white);
    for (int e = 0; e < 4; e++) EXPECT_EQ(DisplayPixel(e * 2, 1), want[e]) << e;
    // ... but what is drawn afterwards uses the new colours.
    DibHeader h = MakeDibHeader(4, 1, 4);
    BYTE row[4] = {0, 1, 2, 3};
    // The bytes in row pick colour table slots, which name palette entries 0 to 3; all four have
    // become white by now.
    SetDIBitsToDevice(dc, 0, 5, 4, 1, 0, 0, 0, 1, row, h.get(), DIB_PAL_COLORS);
    for (int x = 0; x < 4; x++) EXPECT_EQ(DisplayPixel(x, 5), 0xFFFFFFu) << x;
}

TEST_F(GdiTest, SixteenColourSystemPaletteIsTheVgaOne) {
    Restart(64, 32, DISPLAY_MODE_4);
    const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                              0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; i++) {
        // The table is written as 0xRRGGBB while a COLORREF keeps red in the low byte, so the
        // parts go through RGB instead of being passed whole.
        HBRUSH b = CreateSolidBrush(RGB(vga[i] >> 16, (vga[i] >> 8) & 0xFF, vga[i] & 0xFF));
        RECT r = {(INT)i, 0, (INT)(i + 1), 1};
        FillRect(dc, &r, b);
        DeleteObject(b);
        // An exact colour must come back as its own number, which pins the order of the device's
        // table as well as its colours.
        EXPECT_EQ(DisplayGet()->indices[i], i);
        EXPECT_EQ(DisplayPixel(i, 0), vga[i]);
    }
    PatBlt(dc, 0, 1, 1, 1, WHITENESS);
    EXPECT_EQ(DisplayPixel(0, 1), 0xFFFFFFu);
}

TEST_F(GdiTest, TrueColourDeviceDrawsExactColoursThatAnimationDoesNotChange) {
    Restart(320, 200, DISPLAY_MODE_24);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    UseSaverPalette();
    EXPECT_EQ(realized, 0u);
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(77));
    RECT r = {0, 0, 10, 10};
    FillRect(dc, &r, b);
    DeleteObject(b);
    EXPECT_EQ(DisplayPixel(5, 5), Xrgb(EntryColour(77)));
    DibHeader h = MakeDibHeader(320, 1, 235);
    std::vector<BYTE> row(320);
    // The remainder keeps each byte below 235, inside the colour table; column 235 starts again at
    // entry 0.
    for (int x = 0; x < 320; x++) row[x] = (BYTE)(x % 235);
    SetDIBitsToDevice(dc, 0, 20, 320, 1, 0, 0, 0, 1, row.data(), h.get(), DIB_PAL_COLORS);
    // Stretches 19 source columns over 319 and one row over 16, so the picture fills rows 40 to 55
    // and the check below reads its last row.
    StretchDIBits(dc, 0, 40, 319, 16, 0, 0, 19, 1, row.data(), h.get(), DIB_PAL_COLORS, SRCCOPY);
    for (int x = 0; x < 320; x++) ASSERT_EQ(DisplayPixel(x, 20), Xrgb(EntryColour(x % 235))) << x;
    EXPECT_EQ(DisplayPixel(17, 55), Xrgb(EntryColour(1))); // 17 * 19 / 319 = 1
    std::vector<PALETTEENTRY> grey(235, PALETTEENTRY{1, 2, 3, PC_RESERVED});
    AnimatePalette(palette, 0, 235, grey.data());
    EXPECT_EQ(DisplayPixel(5, 5), Xrgb(EntryColour(77)));
    EXPECT_EQ(DisplayPixel(100, 20), Xrgb(EntryColour(100)));
    RECT after = {0, 100, 2, 102};
    b = CreateSolidBrush(PALETTEINDEX(77));
    FillRect(dc, &after, b);
    DeleteObject(b);
    // The same palette index now gives the animated colour (1, 2, 3), while the earlier rectangle
    // kept its own.
    EXPECT_EQ(DisplayPixel(0, 100), 0x010203u);
    PatBlt(dc, 0, 199, 320, 1, WHITENESS);
    EXPECT_EQ(DisplayPixel(319, 199), 0xFFFFFFu);
    HBRUSH plain = CreateSolidBrush(RGB(1, 2, 250));
    FillRect(dc, &r, plain);
    DeleteObject(plain);
    // The colour arrives unrounded, with no static colour standing in for it.
    EXPECT_EQ(DisplayPixel(0, 0), 0x0102FAu);
}

TEST_F(GdiTest, DisplayRefusesBadModesAndSizesAndKeepsTheOneThereIs) {
    PatBlt(dc, 0, 0, 640, 480, WHITENESS);
    // A refused request must leave the current display, its pixels and its device contexts
    // working, which the white corner and the later PatBlt show.
    EXPECT_EQ(DisplayCreate(640, 480, 16), 0);
    EXPECT_EQ(DisplayCreate(0, 480, 8), 0);
    EXPECT_EQ(DisplayCreate(640, -1, 8), 0);
    ASSERT_NE(DisplayGet(), nullptr);
    EXPECT_EQ(DisplayGet()->width, 640);
    EXPECT_EQ(DisplayPixel(639, 479), 0xFFFFFFu);
    EXPECT_TRUE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
    // A new display starts the GDI afresh: old device contexts are gone.
    ASSERT_EQ(DisplayCreate(32, 16, 0), 1);
    // Mode 0 asks for the default, which is 8 here.
    EXPECT_EQ(DisplayGet()->mode, 8);
    EXPECT_EQ(DisplayGet()->width, 32);
    EXPECT_EQ(DisplayPixel(0, 0), 0u);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, WHITENESS));
    // The handle belonged to the replaced display; clearing it keeps TearDown from releasing it.
    dc = 0;
}

} // namespace

namespace {

// With no mode in the configuration, MOIRAY_DEPTH chooses it.
class DepthVariable : public GdiTest, public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(DepthVariable, ChoosesTheDisplayMode) {
    // The variable is set just for the restart, when the mode is chosen, and removed at once so
    // that it cannot steer later tests.
    setenv("MOIRAY_DEPTH", GetParam().first, 1);
    Restart(64, 48, DISPLAY_MODE_DEFAULT);
    unsetenv("MOIRAY_DEPTH");
    EXPECT_EQ(DisplayGet()->mode, GetParam().second);
    // Bits times planes gives the depth in each mode: 1 * 4 for the 16-colour device, 24 * 1 for
    // true colour.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), GetParam().second);
}

// A depth that is not offered, such as 16, falls back to 8.
INSTANTIATE_TEST_SUITE_P(Values, DepthVariable,
                         ::testing::Values(std::make_pair("4", 4), std::make_pair("8", 8), std::make_pair("24", 24),
                                           std::make_pair("16", 8), std::make_pair("", 8)));

} // namespace
