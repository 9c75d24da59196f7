// What a pop-up of a class with CS_SAVEBITS covers comes back as it goes:
// a full-screen window under it (as the saver's is) draws a pattern, the
// pop-up shows, the window under it fills the whole screen with another
// colour (which must stay out of the pop-up), the pop-up goes, and its
// place shows the pattern as it was when the pop-up appeared, in every
// display mode, whichever way it went; in the palette modes as palette
// indices, so that the colours the palette animates move there. The cases
// where nothing is put back, the dialogs, message boxes, the system menu
// and a combo box's drop-down list.
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "platform/dialogs/dialogs_internal.h"

namespace {

const COLORREF Pattern[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 0)};
const COLORREF Magenta = RGB(255, 0, 255);

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

void Quit(void*) { PostQuitMessage(0); }

// The display's own pixels (indices, or XRGB in mode 24).
std::vector<uint32_t> Raw() {
    Display* d = DisplayGet();
    size_t n = (size_t)d->width * (size_t)d->height;
    std::vector<uint32_t> out(n);
    for (size_t i = 0; i < n; i++) out[i] = d->mode == 24 ? d->rgb[i] : d->indices[i];
    return out;
}

class SaveBits : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Start(DISPLAY_MODE_8);
    }
    // A platform in this mode with the classes of the tests and, under
    // everything, a full-screen window without background that draws the
    // pattern: squares of 16 pixels in four colours, by diagonals.
    void Start(int mode) {
        StartPlatform(640, 480, mode);
        RegisterTestTemplate();
        WNDCLASS wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = instance;
        wc.lpszClassName = "Under";
        ASSERT_TRUE(RegisterClass(&wc));
        wc.style = CS_SAVEBITS;
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "Keeping";
        ASSERT_TRUE(RegisterClass(&wc));
        wc.style = 0;
        wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        wc.lpszClassName = "Black";
        ASSERT_TRUE(RegisterClass(&wc));
        under = CreateWindow("Under", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, instance, 0);
        ASSERT_TRUE(under);
        HDC dc = GetDC(under);
        for (INT y = 0; y < 480; y += 16)
            for (INT x = 0; x < 640; x += 16) {
                HBRUSH b = CreateSolidBrush(Pattern[(x / 16 + y / 16) % 4]);
                RECT r = {x, y, (INT)(x + 16), (INT)(y + 16)};
                FillRect(dc, &r, b);
                DeleteObject(b);
            }
        ReleaseDC(under, dc);
    }
    // The window under everything fills far more than the screen.
    void FillUnder(COLORREF colour) {
        HDC dc = GetDC(under);
        HBRUSH b = CreateSolidBrush(colour);
        RECT huge = {-2000, -2000, 4000, 4000};
        FillRect(dc, &huge, b);
        DeleteObject(b);
        ReleaseDC(under, dc);
    }
    // The display's own value of a colour.
    static uint32_t Value(COLORREF colour) {
        Display* d = DisplayGet();
        uint32_t xrgb = ((uint32_t)GetRValue(colour) << 16) | ((uint32_t)GetGValue(colour) << 8) | GetBValue(colour);
        if (d->mode == 24) return xrgb;
        for (int i = 0; i < 256; i++)
            if (d->systemPalette[i] == xrgb) return (uint32_t)i;
        return 0xFFFFFFFFu;
    }
    // Pixels inside r (cut to the screen) equal to `was`, or to a value.
    static int SameInside(const std::vector<uint32_t>& was, RECT r) {
        std::vector<uint32_t> now = Raw();
        int n = 0;
        for (INT y = std::max<INT>(r.top, 0); y < std::min<INT>(r.bottom, 480); y++)
            for (INT x = std::max<INT>(r.left, 0); x < std::min<INT>(r.right, 640); x++)
                if (now[(size_t)y * 640 + x] == was[(size_t)y * 640 + x]) n++;
        return n;
    }
    static int Inside(uint32_t value, RECT r) { return SameInside(std::vector<uint32_t>(640 * 480, value), r); }
    static int Area(RECT r) {
        INT w = std::min<INT>(r.right, 640) - std::max<INT>(r.left, 0);
        INT h = std::min<INT>(r.bottom, 480) - std::max<INT>(r.top, 0);
        return w > 0 && h > 0 ? w * h : 0;
    }
    // Pixels outside r that do not hold the value.
    static int OthersOutside(uint32_t value, RECT r) {
        std::vector<uint32_t> now = Raw();
        int n = 0;
        for (INT y = 0; y < 480; y++)
            for (INT x = 0; x < 640; x++)
                if ((x < r.left || x >= r.right || y < r.top || y >= r.bottom) && now[(size_t)y * 640 + x] != value)
                    n++;
        return n;
    }
    // Every message due so far is handled (the windows that were
    // invalidated paint).
    void Run() {
        HeadlessAt(GetTickCount() + 100, Quit, nullptr);
        MSG m;
        while (GetMessage(&m, 0, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    HWND under = 0;
};

struct WayToGo {
    const char* name;
    std::function<void(HWND)> go;
};
const WayToGo WaysToGo[] = {
    {"hidden", [](HWND w) { ShowWindow(w, SW_HIDE); }},
    {"hidden by SetWindowPos",
     [](HWND w) { SetWindowPos(w, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER); }},
    {"destroyed", [](HWND w) { DestroyWindow(w); }},
};

TEST_F(SaveBits, WhatAPopUpCoveredComesBackAsItWasWhenItAppeared) {
    for (int mode : {DISPLAY_MODE_4, DISPLAY_MODE_8, DISPLAY_MODE_24})
        for (const WayToGo& way : WaysToGo) {
            SCOPED_TRACE(std::to_string(mode) + " bits, " + way.name);
            Start(mode);
            std::vector<uint32_t> before = Raw();
            HWND popup = CreateWindow("Keeping", "", WS_POPUP | WS_VISIBLE, 100, 80, 200, 150, under, 0, instance, 0);
            ASSERT_TRUE(popup);
            RECT place = {100, 80, 300, 230};
            EXPECT_EQ(SameInside(before, place), 0) << "the pop-up is drawn";
            std::vector<uint32_t> shown = Raw();
            FillUnder(Magenta);
            EXPECT_EQ(SameInside(shown, place), Area(place)) << "the window below draws nothing over the pop-up";
            EXPECT_EQ(OthersOutside(Value(Magenta), place), 0) << "and all around it";
            way.go(popup);
            EXPECT_EQ(SameInside(before, place), Area(place)) << "the pattern as it was when the pop-up appeared";
            EXPECT_EQ(OthersOutside(Value(Magenta), place), 0) << "the window below's drawing since stays";
            Run();
            EXPECT_EQ(SameInside(before, place), Area(place)) << "the windows below painted nothing over it";
        }
}

TEST_F(SaveBits, TheColoursThePaletteAnimatesMoveWhereThePixelsCameBack) {
    std::vector<BYTE> block(4 + 4, 0);
    LOGPALETTE* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = 1;
    log->palPalEntry[0] = PALETTEENTRY{10, 20, 30, PC_RESERVED};
    HPALETTE palette = CreatePalette(log);
    ASSERT_TRUE(palette);
    HDC dc = GetDC(under);
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(0));
    RECT band = {0, 100, 640, 200};
    FillRect(dc, &band, b);
    DeleteObject(b);
    EXPECT_EQ(DisplayPixel(150, 150), 0x0A141Eu);
    HWND popup = CreateWindow("Keeping", "", WS_POPUP | WS_VISIBLE, 100, 120, 100, 60, under, 0, instance, 0);
    ASSERT_TRUE(popup);
    EXPECT_EQ(DisplayPixel(150, 150), 0xFFFFFFu);
    DestroyWindow(popup);
    PALETTEENTRY moved = {200, 100, 50, PC_RESERVED};
    AnimatePalette(palette, 0, 1, &moved);
    EXPECT_EQ(DisplayPixel(150, 150), 0xC86432u) << "the pixel came back as the palette entry";
    EXPECT_EQ(DisplayPixel(50, 150), 0xC86432u);
    ReleaseDC(under, dc);
    DeleteObject(palette);
}

// The cases where the copy would be wrong: nothing is put back, and what
// shows is what the windows there drew.
TEST_F(SaveBits, AWindowShownAboveItSinceKeepsItsPicture) {
    std::vector<uint32_t> before = Raw();
    HWND popup = CreateWindow("Keeping", "", WS_POPUP | WS_VISIBLE, 100, 80, 200, 150, under, 0, instance, 0);
    HWND above = CreateWindow("Black", "", WS_POPUP | WS_VISIBLE, 250, 200, 100, 100, under, 0, instance, 0);
    ASSERT_TRUE(popup && above);
    DestroyWindow(popup);
    RECT aboveRect = {250, 200, 350, 300};
    EXPECT_EQ(Inside(Value(RGB(0, 0, 0)), aboveRect), Area(aboveRect)) << "the window above stays whole";
    // the copy comes back when the window above goes first
    before = Raw();
    popup = CreateWindow("Keeping", "", WS_POPUP | WS_VISIBLE, 100, 80, 200, 150, under, 0, instance, 0);
    above = CreateWindow("Black", "", WS_POPUP | WS_VISIBLE, 250, 200, 100, 100, under, 0, instance, 0);
    DestroyWindow(above);
    DestroyWindow(popup);
    RECT place = {100, 80, 300, 230};
    EXPECT_EQ(SameInside(before, place), Area(place));
}

TEST_F(SaveBits, APopUpThatMovesPutsBackWhereItWasAndKeepsWhereItGoes) {
    std::vector<uint32_t> before = Raw();
    HWND popup = CreateWindow("Keeping", "", WS_POPUP | WS_VISIBLE, 100, 80, 200, 150, under, 0, instance, 0);
    ASSERT_TRUE(popup);
    MoveWindow(popup, 160, 120, 200, 150, TRUE);
    Run();
    RECT was = {100, 80, 300, 230}, now = {160, 120, 360, 270};
    EXPECT_EQ(SameInside(before, was), Area(was) - 140 * 110) << "its old place less where it stands now";
    EXPECT_EQ(Inside(Value(RGB(255, 255, 255)), now), Area(now)) << "painted where it stands";
    DestroyWindow(popup);
    EXPECT_EQ(SameInside(before, was), Area(was));
    EXPECT_EQ(SameInside(before, now), Area(now));
}

// ---- the pop-ups of the dialogs --------------------------------------------------------

struct Opener {
    const char* name;
    std::function<void(SaveBits*, HWND)> open; // the dialog over the window, closed by Enter or Escape
};

TEST_F(SaveBits, AClosedDialogOrMessageBoxLeavesWhatWasUnderIt) {
    const Opener openers[] = {
        {"dialog", [](SaveBits* t, HWND owner) { EXPECT_EQ(t->Open(owner), ResultCancel); }},
        {"message box", [](SaveBits*, HWND owner) { MessageBox(owner, "Wrong password.", "Test", MB_OK); }},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.name);
        Start(DISPLAY_MODE_8);
        std::vector<uint32_t> before = Raw();
        static RECT place;
        static int drawn, clipped;
        place = {0, 0, 0, 0};
        drawn = clipped = 0;
        At(50, [this] {
            HWND dialog = GetActiveWindow();
            GetWindowRect(dialog, &place);
            drawn = Inside(Value(RGB(255, 255, 255)), place);
            std::vector<uint32_t> shown = Raw();
            FillUnder(Magenta);
            clipped = SameInside(shown, place) == Area(place) && OthersOutside(Value(Magenta), place) == 0;
        });
        Press(60, VK_ESCAPE);
        Press(62, VK_RETURN);
        opener.open(this, under);
        ASSERT_GT(Area(place), 0);
        EXPECT_GT(drawn, Area(place) / 2) << "the dialog's face showed";
        EXPECT_TRUE(clipped) << "the window under it drew only around it";
        EXPECT_EQ(SameInside(before, place), Area(place)) << "what it covered is back";
        EXPECT_EQ(Inside(Value(RGB(255, 255, 255)), place), 0) << "no trace of the dialog";
        Run();
        EXPECT_EQ(SameInside(before, place), Area(place));
    }
}

// The system menu of a dialog narrower than the menu reaches out over the
// window under the dialog; the combo box's list below its parent.
TEST_F(SaveBits, TheSystemMenuAndTheDropDownListLeaveWhatWasUnderThem) {
    static DialogTemplate narrow;
    narrow = TestTemplate();
    narrow.cx = 40;
    narrow.cy = 20;
    narrow.itemCount = 0;
    PlatformRegisterDialog(MAKEINTRESOURCE(TestTemplateId + 1), &narrow);
    static std::vector<uint32_t> opened;
    static RECT menu, dialog;
    static int closed;
    closed = 0;
    At(50, [] { opened = Raw(); });
    Press(60, VK_SPACE, VK_MENU);
    At(100, [] {
        HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); // the top window: the menu
        GetWindowRect(h, &menu);
        GetWindowRect(Seen().dialog, &dialog);
    });
    Press(110, VK_ESCAPE); // the menu's
    At(150, [] {
        // outside the dialog, under the menu: the window below as the menu opened
        int n = 0, all = 0;
        std::vector<uint32_t> now = Raw();
        for (INT y = menu.top; y < menu.bottom; y++)
            for (INT x = menu.left; x < menu.right; x++) {
                if (x >= dialog.left && x < dialog.right && y >= dialog.top && y < dialog.bottom) continue;
                all++;
                if (now[(size_t)y * 640 + x] == opened[(size_t)y * 640 + x]) n++;
            }
        closed = all > 0 && n == all;
    });
    Press(160, VK_ESCAPE);
    EXPECT_EQ(DialogBox(instance, MAKEINTRESOURCE(TestTemplateId + 1), under, TestDialogProc), ResultCancel);
    EXPECT_GT(menu.right, dialog.right) << "the menu reaches out of the dialog";
    EXPECT_TRUE(closed);

    // a combo box at the bottom of a small window: its list hangs below it
    HWND parent = CreateWindow("Black", "", WS_POPUP | WS_VISIBLE, 20, 20, 300, 60, 0, 0, instance, 0);
    HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 10, 20, 200, 150,
                              parent, (HMENU)1, instance, 0);
    ASSERT_TRUE(combo);
    for (const char* line : {"One", "Two", "Three", "Four"}) {
        LPARAM p = FarPointerMake((void*)line);
        SendMessage(combo, CB_ADDSTRING, 0, p);
        FarPointerRelease(p);
    }
    Run();
    std::vector<uint32_t> before = Raw();
    SetFocus(combo);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Run();
    HWND list = GetWindow(GetDesktopWindow(), GW_CHILD);
    RECT r;
    GetWindowRect(list, &r);
    ASSERT_TRUE(IsWindowVisible(list));
    ASSERT_GT(r.bottom, 80) << "the list hangs below its window";
    RECT below = {r.left, 80, r.right, r.bottom};
    EXPECT_EQ(SameInside(before, below), 0) << "the list is drawn";
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(SameInside(before, below), Area(below));
    Run();
    EXPECT_EQ(SameInside(before, below), Area(below));
}

} // namespace
