// Logical palettes on the 256-colour device: realising into the free system
// entries, animating reserved entries, and giving the entries back.
#include "gdi/gdi_fixture.h"

namespace {

// Follows logical palettes into the 256 entries of the system palette, where the twenty static
// colours listed here hold both ends and the 236 between are lent out. A palette is created,
// selected into a dc and then realised, in that order; PaletteSystemIndex tells where each entry
// landed, or -1 if it has no place. AnimatePalette rewrites the system colours behind reserved
// entries, so pixels already drawn change without being redrawn. The tests also follow what
// happens when palettes compete for entries, give them back or are deleted.
const uint32_t kStatic[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
// Maps a static colour's number to its system index: 0 to 9 stay, while 10 becomes 246 and 19
// becomes 255. Indices 10 to 245 are left free.
int StaticSystemIndex(int i) { return i < 10 ? i : 236 + i; }

TEST_F(GdiTest, PaletteDeviceReportsItsCapabilities) {
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 480);
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), 20);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 20);
}

TEST_F(GdiTest, SystemPaletteStartsWithTheStaticColours) {
    Display* d = DisplayGet();
    for (int i = 0; i < 20; i++) EXPECT_EQ(d->systemPalette[StaticSystemIndex(i)], kStatic[i]) << i;
    HPALETTE def = GetStockObject(DEFAULT_PALETTE);
    PALETTEENTRY e[20];
    ASSERT_EQ(GetPaletteEntries(def, 0, 20, e), 20u);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(Xrgb(e[i]), kStatic[i]) << i;
        // The default palette lists the static colours without a gap, so its entry 10 has to jump
        // to system index 246.
        EXPECT_EQ(PaletteSystemIndex(def, i), StaticSystemIndex(i)) << i;
    }
}

TEST_F(GdiTest, ReservedEntriesAreRealisedFromTenUp) {
    UseSaverPalette();
    // RealizePalette returns how many entries it newly mapped, which is why the repeat below gives
    // 0.
    EXPECT_EQ(realized, 235u);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    Display* d = DisplayGet();
    for (int e = 0; e < 235; e++) {
        ASSERT_EQ(PaletteSystemIndex(palette, e), 10 + e) << e;
        EXPECT_EQ(d->systemPalette[10 + e], Xrgb(EntryColour(e))) << e;
    }
    // Realising again maps nothing anew.
    EXPECT_EQ(RealizePalette(dc), 0u);
    // Entry 235 is one past the last, so it has no system index.
    EXPECT_EQ(PaletteSystemIndex(palette, 235), -1);
}

TEST_F(GdiTest, AnimationRecoloursPixelsDrawnEarlier) {
    UseSaverPalette();
    // Draw entries 0, 100 and 234 and two static colours, then animate all 235.
    const int drawn[3] = {0, 100, 234};
    for (int k = 0; k < 3; k++) {
        HBRUSH b = CreateSolidBrush(PALETTEINDEX(drawn[k]));
        RECT r = {(INT)(10 * k), 0, (INT)(10 * k + 10), 10};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    RECT white = {100, 0, 110, 10};
    FillRect(dc, &white, GetStockObject(WHITE_BRUSH));
    PatBlt(dc, 120, 0, 10, 10, BLACKNESS);
    INT top, bottom;
    int paletteChanged;
    // Takes away the record of the drawing above, so that the next call reports the animation
    // alone.
    DisplayTakeChanges(&top, &bottom, &paletteChanged);

    std::vector<PALETTEENTRY> fresh(235);
    for (int e = 0; e < 235; e++) fresh[e] = {(BYTE)(255 - e), 11, (BYTE)e, PC_RESERVED};
    AnimatePalette(palette, 0, 235, fresh.data());

    // The stored bytes are still 10, 110 and 244; only the system colours they point at have
    // changed.
    for (int k = 0; k < 3; k++) EXPECT_EQ(DisplayPixel(10 * k + 5, 5), Xrgb(fresh[drawn[k]])) << drawn[k];
    EXPECT_EQ(DisplayPixel(105, 5), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(125, 5), 0x000000u);
    Display* d = DisplayGet();
    for (int i = 0; i < 20; i++) EXPECT_EQ(d->systemPalette[StaticSystemIndex(i)], kStatic[i]) << i;
    DisplayTakeChanges(&top, &bottom, &paletteChanged);
    // Whoever shows the screen must learn of the new colours from this flag, because the row range
    // stays empty when no pixel is written.
    EXPECT_EQ(paletteChanged, 1);
    EXPECT_GE(top, bottom); // no pixel was drawn
    PALETTEENTRY back[235];
    // The logical palette takes the new colours too, so later brushes and a later realise would
    // use them.
    ASSERT_EQ(GetPaletteEntries(palette, 0, 235, back), 235u);
    for (int e = 0; e < 235; e++) EXPECT_EQ(Xrgb(back[e]), Xrgb(fresh[e])) << e;
}

TEST_F(GdiTest, AnimationLeavesEntriesWithoutTheReservedFlag) {
    // Entries 0-3 reserved, 4-7 not (PC_NOCOLLAPSE keeps them in entries of their own).
    LogPaletteBlock b = MakeLogPalette(8, PC_RESERVED);
    for (int e = 0; e < 8; e++) b.entries()[e] = EntryColour(e, e < 4 ? PC_RESERVED : PC_NOCOLLAPSE);
    HPALETTE p = CreatePalette(b.get());
    SelectPalette(dc, p, FALSE);
    ASSERT_EQ(RealizePalette(dc), 8u);
    for (int e = 0; e < 8; e++) {
        HBRUSH br = CreateSolidBrush(PALETTEINDEX(e));
        RECT r = {(INT)(e * 4), 0, (INT)(e * 4 + 4), 4};
        FillRect(dc, &r, br);
        DeleteObject(br);
    }
    PALETTEENTRY grey[8];
    // The new records carry PC_RESERVED for all eight entries, but the flag stored in the palette
    // decides: entries 4 to 7 must stay as they were.
    for (int e = 0; e < 8; e++) grey[e] = {50, 60, 70, PC_RESERVED};
    AnimatePalette(p, 0, 8, grey);
    PALETTEENTRY now[8];
    GetPaletteEntries(p, 0, 8, now);
    for (int e = 0; e < 8; e++) {
        // 0x323C46 is (50, 60, 70), the animated grey.
        uint32_t want = e < 4 ? 0x323C46u : Xrgb(EntryColour(e));
        EXPECT_EQ(DisplayPixel(e * 4 + 1, 1), want) << e;
        EXPECT_EQ(Xrgb(now[e]), want) << e;
    }
}

TEST_F(GdiTest, AnimationOfARangeChangesOnlyThatRange) {
    UseSaverPalette();
    PALETTEENTRY two[2] = {{1, 2, 3, PC_RESERVED}, {4, 5, 6, PC_RESERVED}};
    // The start counts logical entries: 50 and 51 sit at system indices 60 and 61, and their
    // neighbours 59 and 62 must not move.
    AnimatePalette(palette, 50, 2, two);
    Display* d = DisplayGet();
    EXPECT_EQ(d->systemPalette[60], 0x010203u);
    EXPECT_EQ(d->systemPalette[61], 0x040506u);
    EXPECT_EQ(d->systemPalette[59], Xrgb(EntryColour(49)));
    EXPECT_EQ(d->systemPalette[62], Xrgb(EntryColour(52)));
    // A range running past the end stops at the last entry.
    PALETTEENTRY many[10];
    for (auto& m : many) m = {9, 9, 9, PC_RESERVED};
    // 230 + 10 runs past 235, so only entries 230 to 234 change, ending at system index 244. Index
    // 245 is free and black, and 246 is the first static colour of the upper end.
    AnimatePalette(palette, 230, 10, many);
    EXPECT_EQ(d->systemPalette[244], 0x090909u);
    EXPECT_EQ(d->systemPalette[245], 0u);
    EXPECT_EQ(d->systemPalette[246], 0xFFFBF0u);
}

TEST_F(GdiTest, SelectingThePreviousPaletteBackGivesTheEntriesBack) {
    UseSaverPalette();
    // The saver's tear-down order.
    EXPECT_TRUE(UnrealizeObject(previous));
    // SelectPalette returns the palette it replaces, here the saver's. Deselecting it before the
    // deletion below lets that deletion take effect without waiting.
    EXPECT_EQ(SelectPalette(dc, previous, FALSE), palette);
    RealizePalette(dc);
    EXPECT_EQ(PaletteSystemIndex(palette, 0), -1);
    // The entries are black again, as they were before the palette came.
    Display* d = DisplayGet();
    for (int i = 10; i <= 245; i++) EXPECT_EQ(d->systemPalette[i], 0u) << i;
    for (int i = 0; i < 20; i++) EXPECT_EQ(d->systemPalette[StaticSystemIndex(i)], kStatic[i]) << i;
    EXPECT_TRUE(DeleteObject(palette));
    // A second palette finds all free entries again, from 10 up.
    LogPaletteBlock b = MakeLogPalette(236, PC_RESERVED);
    // The colours repeat from entry 200 on, yet all 236 are mapped: reserved entries of equal
    // colour do not share a system entry, since each may be animated on its own.
    for (int e = 0; e < 236; e++) b.entries()[e] = EntryColour(e % 200);
    HPALETTE second = CreatePalette(b.get());
    SelectPalette(dc, second, FALSE);
    EXPECT_EQ(RealizePalette(dc), 236u);
    EXPECT_EQ(PaletteSystemIndex(second, 0), 10);
    EXPECT_EQ(PaletteSystemIndex(second, 235), 245);
}

TEST_F(GdiTest, AForegroundPaletteTakesTheEntriesOfAnEarlierOne) {
    UseSaverPalette(100);
    HDC other = GetDC(0);
    LogPaletteBlock b = MakeLogPalette(5, PC_RESERVED);
    for (int e = 0; e < 5; e++) b.entries()[e] = {7, 7, (BYTE)e, PC_RESERVED};
    HPALETTE second = CreatePalette(b.get());
    // FALSE asks for the foreground, which lets this palette take entries already lent to the
    // first one, even though a different dc holds that.
    SelectPalette(other, second, FALSE);
    EXPECT_EQ(RealizePalette(other), 5u);
    EXPECT_EQ(PaletteSystemIndex(second, 0), 10);
    EXPECT_EQ(PaletteSystemIndex(palette, 0), -1);
    // The first palette's animation no longer reaches the screen.
    PALETTEENTRY e0 = {200, 200, 200, PC_RESERVED};
    AnimatePalette(palette, 0, 1, &e0);
    // Index 10 now shows the second palette's entry 0, (7, 7, 0). Had the first palette kept its
    // claim, the animation would have turned it to (200, 200, 200).
    EXPECT_EQ(DisplayGet()->systemPalette[10], 0x070700u);
    ReleaseDC(0, other);
}

TEST_F(GdiTest, ABackgroundPaletteTakesOnlyWhatIsFree) {
    UseSaverPalette(); // entries 10-244; 245 is still free
    HDC other = GetDC(0);
    LogPaletteBlock b = MakeLogPalette(3, PC_RESERVED);
    for (int e = 0; e < 3; e++) b.entries()[e] = {1, 2, (BYTE)(3 + e), PC_RESERVED};
    HPALETTE second = CreatePalette(b.get());
    // TRUE selects the palette as a background one, so it may not push out the entries of the
    // first.
    SelectPalette(other, second, TRUE);
    RealizePalette(other);
    EXPECT_EQ(PaletteSystemIndex(palette, 0), 10);
    EXPECT_EQ(PaletteSystemIndex(second, 0), 245);
    EXPECT_EQ(DisplayGet()->systemPalette[245], 0x010203u);
    // The other two find no free entry: they draw with the nearest colour
    // that does not move (black, not entry 245 of their own palette), and
    // animating them changes nothing on screen.
    EXPECT_EQ(PaletteSystemIndex(second, 1), 0);
    EXPECT_EQ(PaletteSystemIndex(second, 2), 0);
    PALETTEENTRY e = {200, 0, 0, PC_RESERVED};
    AnimatePalette(second, 1, 1, &e);
    EXPECT_EQ(DisplayGet()->systemPalette[0], 0u);
    EXPECT_EQ(DisplayGet()->systemPalette[245], 0x010203u);
    // Entry 0 does own index 245, so here the animation gets through: 200 is 0xC8.
    AnimatePalette(second, 0, 1, &e);
    EXPECT_EQ(DisplayGet()->systemPalette[245], 0xC80000u);
    ReleaseDC(0, other);
}

TEST_F(GdiTest, PaletteWithMoreReservedEntriesThanFreeOnesDrawsTheRestWithNearestColours) {
    // Only 236 entries are free, so entries 0 to 235 fill indices 10 to 245 and the last four must
    // share colours already there.
    LogPaletteBlock b = MakeLogPalette(240, PC_RESERVED);
    for (int e = 0; e < 240; e++) b.entries()[e] = {(BYTE)e, 0, 0, PC_RESERVED};
    b.entries()[239] = {250, 250, 250, PC_RESERVED};
    HPALETTE p = CreatePalette(b.get());
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    EXPECT_EQ(PaletteSystemIndex(p, 235), 245);
    EXPECT_EQ(PaletteSystemIndex(p, 239), 255); // white is nearest to (250, 250, 250)
    PALETTEENTRY black = {0, 0, 0, PC_RESERVED};
    AnimatePalette(p, 239, 1, &black);
    // Entry 239 merely borrows static white. Animating it must not recolour index 255, which
    // everything drawn in white relies on.
    EXPECT_EQ(DisplayGet()->systemPalette[255], 0xFFFFFFu);
}

TEST_F(GdiTest, CreatePaletteRefusesBadRecords) {
    LogPaletteBlock b = MakeLogPalette(4, PC_RESERVED);
    b.get()->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(b.get()), 0);
    b.get()->palVersion = 0x300;
    // The version is put right first, so that the entry count alone is the reason for refusal.
    b.get()->palNumEntries = 0;
    EXPECT_EQ(CreatePalette(b.get()), 0);
    EXPECT_EQ(CreatePalette(nullptr), 0);
}

TEST_F(GdiTest, GetPaletteEntriesCountsAndCuts) {
    UseSaverPalette();
    // With a count of 0 and no buffer the call returns the size of the palette instead of copying.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 235u);
    PALETTEENTRY e[10];
    // From 230 only entries 230 to 234 exist, so five are copied and e[4] holds the last one.
    EXPECT_EQ(GetPaletteEntries(palette, 230, 10, e), 5u);
    EXPECT_EQ(Xrgb(e[4]), Xrgb(EntryColour(234)));
    EXPECT_EQ(GetPaletteEntries(palette, 235, 1, e), 0u);
}

TEST_F(GdiTest, StockObjectsOutliveDeleteObject) {
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    HGDIOBJ def = GetStockObject(DEFAULT_PALETTE);
    // Deleting a stock object reports success but leaves it alone; the same handle still draws
    // afterwards.
    EXPECT_TRUE(DeleteObject(black));
    EXPECT_TRUE(DeleteObject(def));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);
    RECT r = {0, 0, 4, 4};
    PatBlt(dc, 0, 0, 4, 4, WHITENESS);
    EXPECT_EQ(FillRect(dc, &r, black), 1);
    EXPECT_EQ(DisplayPixel(1, 1), 0u);
    PALETTEENTRY e;
    EXPECT_EQ(GetPaletteEntries(def, 19, 1, &e), 1u);
}

TEST_F(GdiTest, DeletedObjectsAreRefused) {
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_TRUE(DeleteObject(b));
    // The handle is dead after the first deletion, so deleting, filling and selecting with it all
    // fail.
    EXPECT_FALSE(DeleteObject(b));
    RECT r = {0, 0, 4, 4};
    EXPECT_EQ(FillRect(dc, &r, b), 0);
    EXPECT_FALSE(DeleteObject(0));
    EXPECT_EQ(SelectObject(dc, b), 0);
}

TEST_F(GdiTest, APaletteDeletedWhileSelectedStaysUsableUntilDeselected) {
    UseSaverPalette();
    EXPECT_TRUE(DeleteObject(palette));
    // Still selected: the dc keeps drawing through it.
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(3));
    RECT r = {0, 0, 2, 2};
    FillRect(dc, &r, b);
    DeleteObject(b);
    // Entry 3 still maps to system index 13, so the deletion has not taken the palette's entries
    // away.
    EXPECT_EQ(IndexAt(0, 0), 13);
    SelectPalette(dc, previous, FALSE);
    RealizePalette(dc);
    // A count of 0 shows that the palette is gone: the deletion asked for earlier was put off
    // until the dc let go of it.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u);
}

TEST_F(GdiTest, SelectObjectReturnsThePreviousBrush) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ first = SelectObject(dc, red);
    // A fresh dc starts with the white stock brush, so that is what the first selection hands
    // back.
    EXPECT_EQ(first, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, first), red);
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), 0); // palettes go through SelectPalette
    // The red brush was replaced in the dc two steps earlier, so it is no longer selected when
    // deleted.
    DeleteObject(red);
}

} // namespace
