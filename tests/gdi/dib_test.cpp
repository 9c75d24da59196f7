// Device-independent bitmaps: rows of 8-bit pixels with palette-index and
// RGB colour tables, at full size and stretched, clipped to the screen.
#include "gdi/gdi_fixture.h"

namespace {

// Fill the whole screen with one static colour, so untouched pixels show.
void Background(HDC dc, DWORD rop = WHITENESS) { PatBlt(dc, 0, 0, 640, 480, rop); }

// Logical entry n of the saver palette sits at system index 10 + n, so the 235 entries fill
// indices 10 to 244. The test checks the index as well as the colour, because two entries of equal
// colour would hide a wrong mapping.
TEST_F(GdiTest, PaletteIndexRowShowsLogicalEntryN) {
    UseSaverPalette();
    Background(dc);
    DibHeader h = MakeDibHeader(640, 1, 235);
    std::vector<BYTE> row(640);
    // The remainder keeps every value inside the 235-entry colour table: x = 234 gives 234 and x =
    // 235 starts again at 0.
    for (int x = 0; x < 640; x++) row[x] = (BYTE)(x % 235);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 7, 640, 1, 0, 0, 0, 1, row.data(), h.get(), DIB_PAL_COLORS), 1);
    for (int x = 0; x < 640; x++) {
        ASSERT_EQ(DisplayPixel(x, 7), Xrgb(EntryColour(x % 235))) << x;
        ASSERT_EQ(IndexAt(x, 7), 10 + x % 235) << x;
    }
    // The rows just above and below must still be white, which shows that a one-row bitmap touches
    // row 7 alone.
    EXPECT_EQ(DisplayPixel(0, 6), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(0, 8), 0xFFFFFFu);
}

TEST_F(GdiTest, ColourTableIsReadBetweenPixelAndPalette) {
    UseSaverPalette();
    DibHeader h = MakeDibHeader(8, 1, 235);
    // A reversed table tells a real lookup from a direct use of the pixel: value 100 must show
    // entry 134. Only 117 would map to itself, and the row leaves it out.
    for (int i = 0; i < 235; i++) h.palTable()[i] = (uint16_t)(234 - i);
    BYTE row[8] = {0, 1, 2, 100, 200, 234, 5, 6};
    SetDIBitsToDevice(dc, 0, 0, 8, 1, 0, 0, 0, 1, row, h.get(), DIB_PAL_COLORS);
    for (int x = 0; x < 8; x++) EXPECT_EQ(DisplayPixel(x, 0), Xrgb(EntryColour(234 - row[x]))) << x;
}

// Rows wide enough for the sixteen-at-a-time path: pixel values past the
// colour table draw as its first entry, with an in-order table and with a
// reversed one.
TEST_F(GdiTest, ValuesPastTheColourTableDrawAsItsFirstEntry) {
    UseSaverPalette();
    std::vector<BYTE> row(640);
    // 7 and 256 have no common factor, so each run of 256 pixels holds every byte value once, the
    // 21 values from 235 to 255 included.
    for (int x = 0; x < 640; x++) row[x] = (BYTE)((x * 7) % 256);
    for (int reversed = 0; reversed < 2; reversed++) {
        DibHeader h = MakeDibHeader(640, 1, 235);
        for (int i = 0; i < 235; i++) h.palTable()[i] = (uint16_t)(reversed ? 234 - i : i);
        SetDIBitsToDevice(dc, 0, 3, 640, 1, 0, 0, 0, 1, row.data(), h.get(), DIB_PAL_COLORS);
        for (int x = 0; x < 640; x++) {
            // The first entry means slot 0 of the table, not logical entry 0. Value 240 falls back
            // to slot 0, which is entry 0 (index 10) with the table in order and entry 234 (index
            // 244) with it reversed.
            int v = row[x] < 235 ? row[x] : 0;
            int entry = reversed ? 234 - v : v;
            ASSERT_EQ(IndexAt(x, 3), 10 + entry) << "pixel " << x << (reversed ? ", reversed table" : "");
        }
    }
}

TEST_F(GdiTest, AnimationRecoloursABitmapRow) {
    UseSaverPalette();
    DibHeader h = MakeDibHeader(4, 1, 235);
    BYTE row[4] = {3, 4, 5, 6};
    SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, row, h.get(), DIB_PAL_COLORS);
    PALETTEENTRY fresh = {9, 8, 7, PC_RESERVED};
    // Entry 5 is recoloured after the row was drawn and nothing is drawn again. Pixel 2 holds
    // value 5 and must change by itself, while pixel 1, value 4, keeps its colour.
    AnimatePalette(palette, 5, 1, &fresh);
    EXPECT_EQ(DisplayPixel(2, 0), 0x090807u);
    EXPECT_EQ(DisplayPixel(1, 0), Xrgb(EntryColour(4)));
}

TEST_F(GdiTest, BottomUpBitmapsStartWithTheLowestRow) {
    UseSaverPalette();
    DibHeader h = MakeDibHeader(4, 2, 235);
    BYTE rows[8] = {1, 1, 1, 1, 2, 2, 2, 2}; // rows of 4 bytes: stored bottom row first
    SetDIBitsToDevice(dc, 0, 10, 4, 2, 0, 0, 0, 2, rows, h.get(), DIB_PAL_COLORS);
    EXPECT_EQ(DisplayPixel(0, 10), Xrgb(EntryColour(2)));
    EXPECT_EQ(DisplayPixel(0, 11), Xrgb(EntryColour(1)));
    // A top-down bitmap (negative height) keeps the stored order.
    h.get()->bmiHeader.biHeight = -2;
    // Bits and table are the same as before; only the sign of the height differs, so the row of 1s
    // now comes out on top.
    SetDIBitsToDevice(dc, 0, 20, 4, 2, 0, 0, 0, 2, rows, h.get(), DIB_PAL_COLORS);
    EXPECT_EQ(DisplayPixel(0, 20), Xrgb(EntryColour(1)));
    EXPECT_EQ(DisplayPixel(0, 21), Xrgb(EntryColour(2)));
}

TEST_F(GdiTest, ABitmapSentInBandsOfScanLines) {
    // Four rows of four pixels, bottom-up: row r (from the bottom) holds 20 + r.
    UseSaverPalette();
    Background(dc);
    DibHeader h = MakeDibHeader(4, 4, 235);
    BYTE rows[16];
    for (int r = 0; r < 4; r++) memset(rows + 4 * r, 20 + r, 4);
    // The lower two scan lines first, then the upper two.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 50, 4, 4, 0, 0, 0, 2, rows, h.get(), DIB_PAL_COLORS), 2);
    // The first band may fill only y = 52 and 53. The return value counts the scan lines of the
    // band, 2, not the height of 4 in the header.
    EXPECT_EQ(DisplayPixel(0, 50), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(0, 51), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(0, 52), Xrgb(EntryColour(21)));
    EXPECT_EQ(DisplayPixel(0, 53), Xrgb(EntryColour(20)));
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 50, 4, 4, 0, 0, 2, 2, rows + 8, h.get(), DIB_PAL_COLORS), 2);
    for (int k = 0; k < 4; k++) EXPECT_EQ(DisplayPixel(3, 50 + k), Xrgb(EntryColour(23 - k))) << k;
    EXPECT_EQ(DisplayPixel(0, 54), 0xFFFFFFu);
}

TEST_F(GdiTest, RowsArePaddedToFourBytes) {
    UseSaverPalette();
    DibHeader h = MakeDibHeader(3, 2, 235);
    BYTE rows[8] = {7, 7, 7, 99, 8, 8, 8, 99}; // three pixels and a pad byte per row
    SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, 0, 0, 2, rows, h.get(), DIB_PAL_COLORS);
    // With rows taken as 3 bytes apart, the upper row would begin at the pad byte and this pixel
    // would show entry 99.
    EXPECT_EQ(DisplayPixel(0, 0), Xrgb(EntryColour(8)));
    EXPECT_EQ(DisplayPixel(2, 1), Xrgb(EntryColour(7)));
}

// The coarse passes: a row compressed to one sample per block, maxX / b
// samples stretched onto maxX pixels of a strip b high.
struct StretchCase {
    int width;
    int block;
};
void PrintTo(const StretchCase& c, std::ostream* os) { *os << "width " << c.width << ", block " << c.block; }
class StretchedStrip : public GdiTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(StretchedStrip, MapsBlocksAndLeavesTheRightmostColumn) {
    // The block size b is both the height of the strip and the number of pixels that one sample
    // stands for.
    const int width = GetParam().width, b = GetParam().block;
    Restart(width, 64, DISPLAY_MODE_8);
    UseSaverPalette();
    PatBlt(dc, 0, 0, width, 64, WHITENESS);
    const int maxX = width - 1;
    DibHeader h = MakeDibHeader(width, 1, 235);
    std::vector<BYTE> row(width + 4);
    // Compressed samples step by 7 * b, which shares no factor with 235, and no case has more than
    // 170 samples. All samples of a strip therefore differ, and a wrong source column cannot pass.
    for (int x = 0; x < width; x++) row[x] = (BYTE)((x * 7) % 235);
    // Working upwards in place is sound because j * b is never below j, so a value is read before
    // its slot is overwritten. For width 640 and block 16 this writes 40 samples, of which the
    // stretch uses 639 / 16 = 39.
    for (int j = 0; j * b <= maxX; j++) row[j] = row[j * b]; // in place, as the renderer does
    const int samples = maxX / b;
    StretchDIBits(dc, 0, 16, maxX, b, 0, 0, samples, 1, row.data(), h.get(), DIB_PAL_COLORS, SRCCOPY);
    for (int y = 16; y < 16 + b; y++) {
        for (int x = 0; x < maxX; x++) {
            // Rounding down picks the sample: with 39 samples over 639 pixels, x = 16 gives 624 /
            // 639 = 0 and x = 17 gives 663 / 639 = 1. The last pixel, 638, gives 38, so the sample
            // count itself is never used as an index.
            int source = (int)((long)x * samples / maxX);
            ASSERT_EQ(DisplayPixel(x, y), Xrgb(EntryColour(row[source]))) << x << "," << y;
        }
        // The destination is maxX pixels wide and ends at maxX - 1, so the rightmost column keeps
        // the background.
        EXPECT_EQ(DisplayPixel(maxX, y), 0xFFFFFFu) << y;
    }
    EXPECT_EQ(DisplayPixel(0, 15), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(0, 16 + b), 0xFFFFFFu);
}

// In no case is maxX a multiple of the block, so samples come out slightly wider than b: 99 pixels
// over 6 samples make 16.5 each.
INSTANTIATE_TEST_SUITE_P(Blocks, StretchedStrip,
                         ::testing::Values(StretchCase{640, 16}, StretchCase{640, 8}, StretchCase{1920, 16},
                                           StretchCase{1366, 8}, StretchCase{100, 16}));

TEST_F(GdiTest, StretchedBlocksOnA640PixelScreenByHand) {
    // 39 samples over 639 pixels: sample j starts at ceil(j * 639 / 39).
    UseSaverPalette();
    DibHeader h = MakeDibHeader(640, 1, 235);
    std::vector<BYTE> row(644);
    // Values start at 1, so sample 0 cannot be mistaken for the zeros that fill the rest of the
    // buffer.
    for (int j = 0; j < 40; j++) row[j] = (BYTE)(j + 1);
    StretchDIBits(dc, 0, 0, 639, 16, 0, 0, 39, 1, row.data(), h.get(), DIB_PAL_COLORS, SRCCOPY);
    // The pairs sit on both sides of a boundary: sample 1 starts at ceil(16.4) = 17, sample 2 at
    // ceil(32.8) = 33 and sample 38 at ceil(622.6) = 623.
    const struct {
        int x, sample;
    } cases[] = {{0, 0}, {16, 0}, {17, 1}, {32, 1}, {33, 2}, {622, 37}, {623, 38}, {638, 38}};
    for (auto c : cases) EXPECT_EQ(DisplayPixel(c.x, 15), Xrgb(EntryColour(c.sample + 1))) << c.x;
}

TEST_F(GdiTest, StretchingDownAndUpInBothDirections) {
    UseSaverPalette();
    DibHeader h = MakeDibHeader(4, 2, 235);
    BYTE rows[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // bottom row 1 2 3 4, top row 5 6 7 8
    // 4 x 2 onto 2 x 4: every other column, each row twice, top row first.
    StretchDIBits(dc, 0, 0, 2, 4, 0, 0, 4, 2, rows, h.get(), DIB_PAL_COLORS, SRCCOPY);
    // Column x reads source column x * 4 / 2, that is 0 and 2; line y reads row y * 2 / 4 counted
    // from the top, that is 0, 0, 1, 1.
    const int expect[4][2] = {{5, 7}, {5, 7}, {1, 3}, {1, 3}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 2; x++) EXPECT_EQ(DisplayPixel(x, y), Xrgb(EntryColour(expect[y][x]))) << x << "," << y;
}

TEST_F(GdiTest, StretchedColumnsOutsideTheBitmapLeaveTheScreenAlone) {
    UseSaverPalette();
    Background(dc);
    DibHeader h = MakeDibHeader(4, 1, 235);
    BYTE row[4] = {1, 2, 3, 4};
    // Source columns -2 .. 5 of a 4-pixel row, each twice as wide: only the
    // middle four columns exist.
    StretchDIBits(dc, 10, 0, 16, 1, -2, 0, 8, 1, row, h.get(), DIB_PAL_COLORS, SRCCOPY);
    for (int x = 10; x < 14; x++) EXPECT_EQ(DisplayPixel(x, 0), 0xFFFFFFu) << x;
    // Pixel x reads source column -2 + (x - 10) / 2: x = 14 gives column 0, x = 21 gives column 3,
    // and x = 22 gives 4, which is past the row.
    for (int x = 14; x < 22; x++) EXPECT_EQ(DisplayPixel(x, 0), Xrgb(EntryColour(1 + (x - 14) / 2))) << x;
    for (int x = 22; x < 27; x++) EXPECT_EQ(DisplayPixel(x, 0), 0xFFFFFFu) << x;
    // Shrinking four columns to two: source columns 0 and 2.
    StretchDIBits(dc, 0, 2, 2, 1, 0, 0, 4, 1, row, h.get(), DIB_PAL_COLORS, SRCCOPY);
    EXPECT_EQ(DisplayPixel(0, 2), Xrgb(EntryColour(1)));
    EXPECT_EQ(DisplayPixel(1, 2), Xrgb(EntryColour(3)));
    EXPECT_EQ(DisplayPixel(2, 2), 0xFFFFFFu);
}

TEST_F(GdiTest, RowsPastTheRightEdgeAreClippedNotWrapped) {
    UseSaverPalette();
    Background(dc);
    DibHeader h = MakeDibHeader(40, 1, 235);
    std::vector<BYTE> row(40, 9);
    SetDIBitsToDevice(dc, 630, 100, 40, 1, 0, 0, 0, 1, row.data(), h.get(), DIB_PAL_COLORS);
    for (int x = 630; x < 640; x++) EXPECT_EQ(DisplayPixel(x, 100), Xrgb(EntryColour(9))) << x;
    EXPECT_EQ(DisplayPixel(629, 100), 0xFFFFFFu);
    for (int x = 0; x < 40; x++) EXPECT_EQ(DisplayPixel(x, 101), 0xFFFFFFu) << x;
    // Left of the screen too.
    SetDIBitsToDevice(dc, -35, 200, 40, 1, 0, 0, 0, 1, row.data(), h.get(), DIB_PAL_COLORS);
    for (int x = 0; x < 5; x++) EXPECT_EQ(DisplayPixel(x, 200), Xrgb(EntryColour(9))) << x;
    EXPECT_EQ(DisplayPixel(5, 200), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(639, 199), 0xFFFFFFu);
}

TEST_F(GdiTest, StripsPastTheBottomEdgeAreClipped) {
    UseSaverPalette();
    Background(dc);
    DibHeader h = MakeDibHeader(640, 1, 235);
    std::vector<BYTE> row(640, 12);
    INT top, bottom;
    int changed;
    // This takes the changes left by the palette and the background, so that the next call reports
    // the strip alone.
    DisplayTakeChanges(&top, &bottom, &changed);
    StretchDIBits(dc, 0, 472, 639, 16, 0, 0, 39, 1, row.data(), h.get(), DIB_PAL_COLORS, SRCCOPY);
    EXPECT_EQ(DisplayPixel(0, 479), Xrgb(EntryColour(12)));
    EXPECT_EQ(DisplayPixel(0, 471), 0xFFFFFFu);
    for (int y = 0; y < 8; y++) EXPECT_EQ(DisplayPixel(0, y), 0xFFFFFFu) << y;
    DisplayTakeChanges(&top, &bottom, &changed);
    EXPECT_EQ(top, 472);
    EXPECT_EQ(bottom, 480);
    // Entirely below the screen: nothing at all.
    StretchDIBits(dc, 0, 500, 639, 16, 0, 0, 39, 1, row.data(), h.get(), DIB_PAL_COLORS, SRCCOPY);
    DisplayTakeChanges(&top, &bottom, &changed);
    // A top not less than the bottom is how an empty range is reported.
    EXPECT_GE(top, bottom);
}

TEST_F(GdiTest, DrawingMarksExactlyTheRowsItChanged) {
    UseSaverPalette();
    INT top, bottom;
    int changed;
    DisplayTakeChanges(&top, &bottom, &changed);
    DibHeader h = MakeDibHeader(16, 1, 235);
    BYTE row[16] = {};
    SetDIBitsToDevice(dc, 0, 33, 16, 1, 0, 0, 0, 1, row, h.get(), DIB_PAL_COLORS);
    DisplayTakeChanges(&top, &bottom, &changed);
    EXPECT_EQ(top, 33);
    // The bottom is exclusive: one changed row, 33, is reported as 33 to 34. Drawing does not
    // count as a palette change.
    EXPECT_EQ(bottom, 34);
    EXPECT_EQ(changed, 0);
    StretchDIBits(dc, 0, 64, 639, 8, 0, 0, 16, 1, row, h.get(), DIB_PAL_COLORS, SRCCOPY);
    PatBlt(dc, 0, 200, 10, 3, BLACKNESS);
    DisplayTakeChanges(&top, &bottom, &changed);
    // Changes are kept as a single range, so the strip on rows 64 to 71 and the block on rows 200
    // to 202 come back as 64 to 203, with the untouched rows between them included.
    EXPECT_EQ(top, 64);
    EXPECT_EQ(bottom, 203);
}

TEST_F(GdiTest, RgbColourTablesTakeTheNearestColourThatDoesNotMove) {
    // Entry 0 animated, entry 1 a fixed colour of its own.
    LogPaletteBlock b = MakeLogPalette(2, PC_RESERVED);
    // PC_RESERVED marks the entry as animated. Its colour may change at any time, so a fixed RGB
    // colour must not be matched to it, even when it fits exactly.
    b.entries()[0] = {100, 155, 37, PC_RESERVED};
    b.entries()[1] = {60, 200, 90, PC_NOCOLLAPSE};
    HPALETTE p = CreatePalette(b.get());
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    DibHeader h = MakeDibHeader(5, 1, 5, DIB_RGB_COLORS);
    const BYTE quads[20] = {5,   5,   250, 0,  // blue, green, red: nearly red
                            0,   0,   0,   0,  // black
                            90,  200, 60,  0,  // exactly the fixed entry
                            240, 250, 250, 0,  // nearly cream (255, 251, 240)
                            37,  155, 100, 0}; // the animated entry's colour: dark yellow is nearest of the rest
    memcpy(h.rgbTable(), quads, 20);
    BYTE row[5] = {0, 1, 2, 3, 4};
    SetDIBitsToDevice(dc, 0, 0, 5, 1, 0, 0, 0, 1, row, h.get(), DIB_RGB_COLORS);
    EXPECT_EQ(DisplayPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(DisplayPixel(1, 0), 0x000000u);
    // The index proves that the palette's own entry was chosen, not just some entry of a similar
    // colour.
    EXPECT_EQ(IndexAt(2, 0), PaletteSystemIndex(p, 1));
    EXPECT_EQ(DisplayPixel(2, 0), 0x3CC85Au);
    EXPECT_EQ(DisplayPixel(3, 0), 0xFFFBF0u);
    // The squared distance to dark yellow (128, 128, 0) is 784 + 729 + 1369 = 2882, against 6434
    // to the fixed entry. A match with the animated entry would read 0x649B25.
    EXPECT_EQ(DisplayPixel(4, 0), 0x808000u);
}

TEST_F(GdiTest, BitmapsThisDeviceCannotDrawAreRefused) {
    UseSaverPalette();
    Background(dc);
    BYTE row[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    DibHeader h = MakeDibHeader(8, 1, 235);
    // The device takes 8-bit pixels here, so a 4-bit header is refused with 0 scan lines. The
    // header is built anew afterwards, so each later call has a single reason to fail.
    h.get()->bmiHeader.biBitCount = 4;
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 8, 1, 0, 0, 0, 1, row, h.get(), DIB_PAL_COLORS), 0);
    h = MakeDibHeader(8, 1, 235);
    // The next calls fail in turn on a raster operation other than SRCCOPY, a destination width of
    // 0, a null header and a null device context.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 8, 1, row, h.get(), DIB_PAL_COLORS, 0x00660046UL), 0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 0, 8, 0, 0, 8, 1, row, h.get(), DIB_PAL_COLORS, SRCCOPY), 0);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 8, 1, 0, 0, 0, 1, row, nullptr, DIB_PAL_COLORS), 0);
    EXPECT_EQ(SetDIBitsToDevice(0, 0, 0, 8, 1, 0, 0, 0, 1, row, h.get(), DIB_PAL_COLORS), 0);
    // A refusal must also draw nothing: any of the five calls going through could have left entry
    // 1 here.
    EXPECT_EQ(DisplayPixel(0, 0), 0xFFFFFFu);
}

} // namespace
