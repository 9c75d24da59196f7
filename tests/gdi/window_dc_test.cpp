// Device contexts of windows: the origin at the client area, clipping to
// the client area, to the parents and the screen, and to the windows above.
#include "gdi/gdi_fixture.h"

namespace {

// Leaves every message to DefWindowProc, so a window of this kind adds no drawing of its own
// beyond what default handling does, such as erasing with a class brush.
LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

// Each test starts from a white screen, draws through window contexts and reads the display's
// pixels back. With white underneath, the black pixels counted are those the test put there.
class WindowDCTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        // Zeroing leaves hbrBackground null, so showing such a window erases nothing and the
        // screen stays white until the test draws.
        WNDCLASS wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = instance;
        wc.lpszClassName = "GdiTestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
        PatBlt(dc, 0, 0, 640, 480, WHITENESS);
    }
    // `extra` replaces WS_VISIBLE rather than adding to it, so passing 0 gives a hidden window.
    // Without a border style the client area is the whole w by h rectangle.
    HWND Popup(INT x, INT y, INT w, INT h, DWORD extra = WS_VISIBLE) {
        return CreateWindow("GdiTestWindow", "", WS_POPUP | extra, x, y, w, h, 0, 0, instance, nullptr);
    }
    // Fill far more than the whole client area of `window` through its own dc.
    void FillAll(HWND window, int stock = BLACK_BRUSH) {
        HDC wdc = GetDC(window);
        ASSERT_NE(wdc, 0);
        RECT huge = {-2000, -2000, 4000, 4000};
        FillRect(wdc, &huge, GetStockObject(stock));
        ReleaseDC(window, wdc);
    }
    // The pixels of a colour and their bounding box.
    int Count(uint32_t colour, RECT* box) {
        // The box is half open like any RECT: a lone pixel at (5, 7) gives {5, 7, 6, 8}. It starts
        // inside out so that the first match sets all four sides, and it stays that way if nothing
        // matches.
        int n = 0;
        *box = {32767, 32767, -1, -1};
        for (INT y = 0; y < 480; y++)
            for (INT x = 0; x < 640; x++) {
                if (DisplayPixel(x, y) != colour) continue;
                n++;
                if (x < box->left) box->left = x;
                if (y < box->top) box->top = y;
                if (x + 1 > box->right) box->right = x + 1;
                if (y + 1 > box->bottom) box->bottom = y + 1;
            }
        return n;
    }
};

TEST_F(WindowDCTest, DrawsAtTheClientAreaAndOnlyThere) {
    // The border moves the client area away from the window's corner, so drawing placed at the
    // window's origin would fail here.
    HWND w = Popup(100, 50, 200, 120, WS_VISIBLE | WS_BORDER);
    ASSERT_NE(w, 0);
    POINT origin = {0, 0};
    ClientToScreen(w, &origin);
    RECT client;
    GetClientRect(w, &client);
    FillAll(w);
    RECT box;
    // A count equal to the area, together with a box of the same size, means the rectangle is
    // filled without gaps.
    EXPECT_EQ(Count(0, &box), client.right * client.bottom);
    EXPECT_EQ(box.left, origin.x);
    EXPECT_EQ(box.top, origin.y);
    EXPECT_EQ(box.right, origin.x + client.right);
    EXPECT_EQ(box.bottom, origin.y + client.bottom);
    // Coordinates are the client area's: (0, 0) is its top left pixel.
    HDC wdc = GetDC(w);
    PatBlt(wdc, 0, 0, 1, 1, WHITENESS);
    ReleaseDC(w, wdc);
    EXPECT_EQ(DisplayPixel(origin.x, origin.y), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(origin.x + 1, origin.y), 0u);
}

TEST_F(WindowDCTest, AWindowPartlyOffTheScreenIsClippedToIt) {
    // The window spans x 600 to 700 and y 450 to 550; on a 640 by 480 screen 40 columns and 30
    // rows remain.
    HWND w = Popup(600, 450, 100, 100);
    FillAll(w);
    RECT box;
    EXPECT_EQ(Count(0, &box), 40 * 30);
    EXPECT_EQ(box.left, 600);
    EXPECT_EQ(box.top, 450);
}

TEST_F(WindowDCTest, ChildrenAreClippedToTheirParent) {
    HWND parent = Popup(100, 100, 200, 100);
    // A child's position is relative to its parent's client area: 100 + 150 = 250 and 100 + 60 =
    // 160. The parent ends at (300, 200), which leaves 50 by 40 pixels.
    HWND child =
        CreateWindow("GdiTestWindow", "", WS_CHILD | WS_VISIBLE, 150, 60, 100, 100, parent, 0, instance, nullptr);
    ASSERT_NE(child, 0);
    FillAll(child);
    RECT box;
    EXPECT_EQ(Count(0, &box), 50 * 40);
    EXPECT_EQ(box.left, 250);
    EXPECT_EQ(box.top, 160);
    EXPECT_EQ(box.right, 300);
    EXPECT_EQ(box.bottom, 200);
}

TEST_F(WindowDCTest, WindowsAboveAreNotDrawnOver) {
    HWND below = Popup(0, 0, 640, 480);
    HWND above = Popup(200, 150, 100, 80);
    ASSERT_EQ(GetWindow(above, GW_HWNDNEXT), below); // shown last, so on top
    FillAll(above, WHITE_BRUSH);
    FillAll(below);
    RECT box;
    EXPECT_EQ(Count(0, &box), 640 * 480 - 100 * 80);
    // The lower window covers the whole screen, so the only white left is the window above.
    EXPECT_EQ(Count(0xFFFFFF, &box), 100 * 80);
    EXPECT_EQ(box.left, 200);
    EXPECT_EQ(box.top, 150);
    // The window above goes: all of the lower one can be drawn again.
    DestroyWindow(above);
    FillAll(below);
    EXPECT_EQ(Count(0, &box), 640 * 480);
}

TEST_F(WindowDCTest, StretchedStripsStopAtAWindowAbove) {
    UseSaverPalette();
    HWND saver = Popup(0, 0, 640, 480);
    HWND dialog = Popup(100, 100, 200, 50);
    HDC sdc = GetDC(saver);
    // DIB_PAL_COLORS looks colours up in the palette selected into this context, so it is selected
    // and realised before the blits.
    SelectPalette(sdc, palette, FALSE);
    RealizePalette(sdc);
    FillAll(dialog, WHITE_BRUSH);
    DibHeader h = MakeDibHeader(640, 1, 235);
    std::vector<BYTE> row(644, 42);
    // The strip covers rows 96 to 111 and the dialog starts at row 100, so the strip runs over its
    // top edge: row 99 is drawn right across, row 100 only beside the dialog.
    StretchDIBits(sdc, 0, 96, 639, 16, 0, 0, 39, 1, row.data(), h.get(), DIB_PAL_COLORS, SRCCOPY);
    SetDIBitsToDevice(sdc, 0, 120, 640, 1, 0, 0, 0, 1, row.data(), h.get(), DIB_PAL_COLORS);
    EXPECT_EQ(DisplayPixel(99, 100), Xrgb(EntryColour(42)));
    EXPECT_EQ(DisplayPixel(100, 100), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(299, 111), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(300, 111), Xrgb(EntryColour(42)));
    EXPECT_EQ(DisplayPixel(150, 99), Xrgb(EntryColour(42)));
    EXPECT_EQ(DisplayPixel(150, 120), 0xFFFFFFu);
    EXPECT_EQ(DisplayPixel(99, 120), Xrgb(EntryColour(42)));
    ReleaseDC(saver, sdc);
}

TEST_F(WindowDCTest, DestroyedWindowsDrawNothing) {
    HWND gone = Popup(10, 10, 50, 50);
    HDC held = GetDC(gone);
    DestroyWindow(gone);
    // The context outlives its window, but drawing through it must report failure and leave the
    // screen alone.
    EXPECT_FALSE(PatBlt(held, 0, 0, 10, 10, BLACKNESS));
    RECT box;
    EXPECT_EQ(Count(0, &box), 0);
    EXPECT_EQ(GetDC(gone), 0);
    ReleaseDC(gone, held);
}

// The saver's way of ending: its window, already hidden, blacks out its
// client area while it handles WM_DESTROY.
LRESULT BlackOnDestroy(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) {
        // The window still exists while WM_DESTROY is handled, so it can still get a context,
        // unlike after DestroyWindow has returned.
        HDC d = GetDC(w);
        RECT r;
        GetClientRect(w, &r);
        PatBlt(d, 0, 0, r.right, r.bottom, BLACKNESS);
        ReleaseDC(w, d);
        return 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

TEST_F(WindowDCTest, WhatAWindowDrawsWhileItIsDestroyedStaysOnTheScreen) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = BlackOnDestroy;
    wc.hInstance = instance;
    wc.lpszClassName = "GdiTestEnding";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("GdiTestEnding", "", WS_POPUP | WS_VISIBLE, 100, 100, 60, 40, 0, 0, instance, nullptr);
    ASSERT_NE(w, 0);
    RECT box;
    // No black before the destruction means that the black counted afterwards comes from the
    // WM_DESTROY handler.
    EXPECT_EQ(Count(0, &box), 0);
    DestroyWindow(w);
    EXPECT_EQ(Count(0, &box), 60 * 40);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 100);
}

TEST_F(WindowDCTest, AHiddenWindowDrawsOnlyWhereNoShownWindowCoversIt) {
    HWND hidden = Popup(10, 10, 50, 50, 0);
    HWND above = Popup(30, 10, 50, 50);
    ASSERT_NE(hidden, 0);
    ASSERT_NE(above, 0);
    SetWindowPos(hidden, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    FillAll(hidden);
    RECT box;
    // Both windows cover rows 10 to 59. The hidden one starts at x 10 and the shown one at x 30,
    // so 20 columns stay free.
    EXPECT_EQ(Count(0, &box), 20 * 50);
    EXPECT_EQ(box.right, 30);
}

TEST_F(WindowDCTest, AHeldDeviceContextFollowsItsWindow) {
    HWND w = Popup(10, 10, 20, 20);
    HDC held = GetDC(w);
    // The context was taken before the move, so its origin and clipping must be worked out again
    // when it draws.
    MoveWindow(w, 300, 200, 20, 20, FALSE);
    PatBlt(held, 0, 0, 20, 20, BLACKNESS);
    RECT box;
    EXPECT_EQ(Count(0, &box), 400);
    EXPECT_EQ(box.left, 300);
    EXPECT_EQ(box.top, 200);
    EXPECT_EQ(ReleaseDC(w, held), 1);
}

TEST_F(WindowDCTest, ReleaseDCWantsTheWindowItWasTakenFor) {
    HWND w = Popup(10, 10, 20, 20);
    HDC wdc = GetDC(w);
    // The refused release must leave the context held, or the proper release on the next line
    // could not succeed.
    EXPECT_EQ(ReleaseDC(0, wdc), 0);
    EXPECT_EQ(ReleaseDC(w, wdc), 1);
}

TEST_F(WindowDCTest, ClassBackgroundErasesThroughTheWindowDC) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = instance;
    // The test draws nothing itself: the black must come from the erase with this brush when the
    // window is shown.
    wc.hbrBackground = GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = "GdiTestBlack";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindowEx(WS_EX_TOPMOST, "GdiTestBlack", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, instance,
                            nullptr);
    ASSERT_NE(w, 0);
    RECT box;
    EXPECT_EQ(Count(0, &box), 640 * 480);
}

} // namespace
