// Brushes, rectangle fills and pattern block transfers, clipped to the screen.
#include "gdi/gdi_fixture.h"

namespace {

// Draws through the fixture's device context with FillRect and PatBlt, then reads the display back
// to see what arrived. CountPixels scans the whole screen for one colour, so a test proves both
// that the wanted pixels were hit and that no others were. A test that counts whitens the screen
// first, since leftovers of the counted colour would be added in. Brushes made with PALETTEINDEX
// need UseSaverPalette beforehand, because they resolve through the palette selected in the dc.
int CountPixels(uint32_t colour) {
    Display* d = DisplayGet();
    int n = 0;
    for (INT y = 0; y < d->height; y++)
        for (INT x = 0; x < d->width; x++) n += DisplayPixel(x, y) == colour;
    return n;
}

TEST_F(GdiTest, PaletteIndexBrushesFillWithTheLogicalEntry) {
    UseSaverPalette();
    const int entries[] = {0, 1, 117, 234};
    for (int e : entries) {
        HBRUSH b = CreateSolidBrush(PALETTEINDEX(e));
        ASSERT_NE(b, 0);
        RECT r = {0, 0, 16, 16};
        EXPECT_EQ(FillRect(dc, &r, b), 1);
        // The framebuffer stores the system index, not the logical one: entry 117 of this palette
        // is stored as 127.
        EXPECT_EQ(IndexAt(15, 15), PaletteSystemIndex(palette, e));
        EXPECT_EQ(DisplayPixel(0, 0), Xrgb(EntryColour(e)));
        EXPECT_TRUE(DeleteObject(b));
    }
    // An index past the palette's end draws as its first entry.
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(300));
    RECT r = {0, 0, 4, 4};
    FillRect(dc, &r, b);
    DeleteObject(b);
    EXPECT_EQ(DisplayPixel(0, 0), Xrgb(EntryColour(0)));
}

// The realised palette adds 235 more colours to the device, yet an RGB brush still lands on a
// static one. (250, 10, 10) is only 5, 10 and 10 away from pure red.
TEST_F(GdiTest, PlainColourBrushesTakeTheNearestStaticColour) {
    UseSaverPalette();
    const struct {
        COLORREF colour;
        uint32_t shown;
    } cases[] = {
        {RGB(255, 0, 0), 0xFF0000},     {RGB(250, 10, 10), 0xFF0000}, {RGB(0, 0, 130), 0x000080},
        {RGB(192, 192, 192), 0xC0C0C0}, {RGB(3, 3, 3), 0x000000},
    };
    for (auto c : cases) {
        HBRUSH b = CreateSolidBrush(c.colour);
        RECT r = {0, 0, 2, 2};
        FillRect(dc, &r, b);
        DeleteObject(b);
        EXPECT_EQ(DisplayPixel(1, 1), c.shown) << std::hex << c.colour;
    }
}

TEST_F(GdiTest, BlacknessWhitenessAndPatternCopy) {
    UseSaverPalette();
    EXPECT_TRUE(PatBlt(dc, 0, 0, 640, 480, WHITENESS));
    EXPECT_EQ(CountPixels(0xFFFFFF), 640 * 480);
    EXPECT_TRUE(PatBlt(dc, 10, 20, 30, 40, BLACKNESS));
    EXPECT_EQ(CountPixels(0x000000), 30 * 40);
    EXPECT_EQ(DisplayPixel(10, 20), 0u);
    EXPECT_EQ(DisplayPixel(39, 59), 0u);
    // Right and bottom edges are exclusive: 10 + 30 = 40 and 20 + 40 = 60, so column 39 and row 59
    // are the last black ones.
    EXPECT_EQ(DisplayPixel(40, 59), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(39, 60), 0xFFFFFFu);
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(50));
    SelectObject(dc, b);
    EXPECT_TRUE(PatBlt(dc, 100, 100, -10, -10, PATCOPY)); // negative sizes reach left and up
    EXPECT_EQ(CountPixels(Xrgb(EntryColour(50))), 100);
    EXPECT_EQ(DisplayPixel(90, 90), Xrgb(EntryColour(50)));
    // The block covers 90 to 99 both ways; the starting corner itself stays out.
    EXPECT_EQ(DisplayPixel(100, 100), 0xFFFFFFu);
    // A null brush paints nothing but the call still succeeds, so the count stays at 100.
    // Selecting it also takes b out of the dc before b is deleted.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 640, 480, PATCOPY));
    EXPECT_EQ(CountPixels(Xrgb(EntryColour(50))), 100);
    DeleteObject(b);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 10, 10, 0x00550009UL)); // not offered: nothing drawn
    EXPECT_EQ(DisplayPixel(0, 0), 0xFFFFFFu);
}

TEST_F(GdiTest, StockBrushColours) {
    const struct {
        int stock;
        uint32_t shown;
    } cases[] = {
        {WHITE_BRUSH, 0xFFFFFF},
        {LTGRAY_BRUSH, 0xC0C0C0},
        {GRAY_BRUSH, 0x808080},
        {BLACK_BRUSH, 0x000000},
    };
    for (auto c : cases) {
        RECT r = {0, 0, 3, 3};
        FillRect(dc, &r, GetStockObject(c.stock));
        EXPECT_EQ(DisplayPixel(2, 2), c.shown) << c.stock;
    }
    // The last case left black here, so white is laid down to make an untouched pixel
    // recognisable.
    PatBlt(dc, 0, 0, 3, 3, WHITENESS);
    RECT r = {0, 0, 3, 3};
    EXPECT_EQ(FillRect(dc, &r, GetStockObject(NULL_BRUSH)), 1);
    EXPECT_EQ(DisplayPixel(2, 2), 0xFFFFFFu);
}

// Each count is the visible part of the rectangle: from (637, 477) to the corner (640, 480) is 3
// by 3, and (-5, -5, 2, 3) keeps 2 by 3. The widest case spans 65535 columns, more than a signed
// 16-bit width can hold.
TEST_F(GdiTest, RectanglesPastTheEdgesAreClippedNotWrapped) {
    PatBlt(dc, 0, 0, 640, 480, WHITENESS);
    const struct {
        RECT r;
        int pixels;
    } cases[] = {
        {{637, 477, 740, 580}, 9},  // past the right and bottom edges
        {{-5, -5, 2, 3}, 6},        // past the left and top edges
        {{630, 10, 32767, 11}, 10}, // far past the right edge
        {{-32768, 470, 32767, 32767}, 640 * 10},
        {{700, 0, 800, 10}, 0}, // wholly off the screen
        {{10, 10, 5, 20}, 0},   // empty
    };
    for (auto c : cases) {
        PatBlt(dc, 0, 0, 640, 480, WHITENESS);
        FillRect(dc, &c.r, GetStockObject(BLACK_BRUSH));
        EXPECT_EQ(CountPixels(0), c.pixels) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
    // The row after the right edge keeps its colour: nothing wrapped.
    PatBlt(dc, 0, 0, 640, 480, WHITENESS);
    PatBlt(dc, 600, 5, 100, 1, BLACKNESS);
    // The strip asks for columns 600 to 699; the 60 beyond the edge would land at the start of row
    // 6 if they ran on in memory.
    EXPECT_EQ(DisplayPixel(0, 6), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(639, 5), 0u);
}

TEST_F(GdiTest, FillRectRefusesMissingArguments) {
    RECT r = {0, 0, 2, 2};
    EXPECT_EQ(FillRect(dc, nullptr, GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(FillRect(dc, &r, 0), 0);
    EXPECT_EQ(FillRect(0, &r, GetStockObject(BLACK_BRUSH)), 0);
    // The handle is valid but of the wrong kind, so the type has to be checked as well as
    // existence.
    EXPECT_EQ(FillRect(dc, &r, GetStockObject(DEFAULT_PALETTE)), 0); // not a brush
}

TEST_F(GdiTest, ReleasedDeviceContextsDrawNothing) {
    HDC other = GetDC(0);
    ASSERT_NE(other, 0);
    EXPECT_NE(other, dc);
    EXPECT_EQ(ReleaseDC(0, other), 1);
    EXPECT_EQ(ReleaseDC(0, other), 0);
    // White goes down through the live dc, so that black from the released one would show.
    PatBlt(dc, 0, 0, 2, 2, WHITENESS);
    EXPECT_FALSE(PatBlt(other, 0, 0, 2, 2, BLACKNESS));
    EXPECT_EQ(DisplayPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetDeviceCaps(other, BITSPIXEL), 0);
}

TEST_F(GdiTest, TheDesktopWindowsDeviceContextCoversTheScreen) {
    HWND desktop = GetDesktopWindow();
    HDC d = GetDC(desktop);
    ASSERT_NE(d, 0);
    PatBlt(d, 0, 0, 640, 480, WHITENESS);
    EXPECT_EQ(CountPixels(0xFFFFFF), 640 * 480);
    EXPECT_EQ(ReleaseDC(desktop, d), 1);
}

} // namespace
