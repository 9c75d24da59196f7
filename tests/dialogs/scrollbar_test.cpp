// The scroll bar control: the codes each part and each key tells the
// parent, the position and range calls, the repeat while held, the thumb's
// drag, its drawn place, the disabled and focused looks, and what a change
// repaints. The bars are children of a plain window whose procedure answers
// WM_HSCROLL and WM_VSCROLL as the setup dialog does: it computes the new
// position from the code, clamps it to the range and sets it.
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/host_fixture.h"
#include "platform/dialogs/dialogs_internal.h"

namespace {

// the bar styles as plain style words, to be or-ed with the window styles
const DWORD Horizontal = SBS_HORZ, Vertical = SBS_VERT;

struct Told {
    UINT message; // WM_HSCROLL or WM_VSCROLL
    WPARAM code;
    INT position; // the low word of lParam
    HWND bar;     // its high word
    DWORD time;
};

struct HostState {
    std::vector<Told> told;
    int answer = 1; // set the new position as the setup dialog does
    int paints = 0; // WM_PAINT of the host
};

HostState g_host;

// A tenth of the range, at least 1.
INT PageOf(INT minimum, INT maximum) {
    INT page = (INT)((maximum - minimum) / 10);
    return page > 0 ? page : (INT)1;
}

// The host's answer to its messages, before the usual handling.
int AnswerScroll(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_PAINT) g_host.paints++;
    if (message != WM_HSCROLL && message != WM_VSCROLL) return 0;
    *result = 0;
    HWND bar = HIWORD(lParam);
    g_host.told.push_back(Told{message, wParam, (INT)LOWORD(lParam), bar, GetTickCount()});
    if (!g_host.answer) return 1;
    INT minimum, maximum;
    GetScrollRange(bar, SB_CTL, &minimum, &maximum);
    LONG position = GetScrollPos(bar, SB_CTL);
    switch (wParam) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= PageOf(minimum, maximum); break;
    case SB_PAGEDOWN: position += PageOf(minimum, maximum); break;
    case SB_TOP: position = minimum; break;
    case SB_BOTTOM: position = maximum; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = (INT)LOWORD(lParam); break;
    default: return 1;
    }
    if (position < minimum) position = minimum;
    if (position > maximum) position = maximum;
    SetScrollPos(bar, SB_CTL, (INT)position, TRUE);
    return 1;
}

void Quit(void*) { PostQuitMessage(0); }

class ScrollBar : public ControlHostTest {
protected:
    void SetUp() override {
        ControlHostTest::SetUp();
        Start(96);
    }
    // A platform at this DPI with a white host window at the screen's top
    // left (the window system has registered the control classes).
    void Start(int dpi) {
        g_host = HostState{};
        StartHost(dpi, 600, 400, AnswerScroll);
        Drain();
    }
    // A bar at (x, y) of the host's client area with range and position set.
    HWND MakeBar(INT x, INT y, INT w, INT h, DWORD style, INT minimum, INT maximum, INT position) {
        HWND bar =
            CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, host, (HMENU)7, instance, nullptr);
        EXPECT_NE(bar, 0);
        SetScrollRange(bar, SB_CTL, minimum, maximum, FALSE);
        SetScrollPos(bar, SB_CTL, position, FALSE);
        Drain();
        g_host.told.clear();
        return bar;
    }
    // Run the message loop under the virtual clock until `until`.
    void RunUntil(DWORD until) {
        HeadlessAt(until, Quit, nullptr);
        MSG m;
        while (GetMessage(&m, 0, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // The screen point of a bar's client point.
    static POINT Screen(HWND bar, INT x, INT y) {
        POINT p = {x, y};
        ClientToScreen(bar, &p);
        return p;
    }
    // Press the left button at a bar's client point, at time `at`.
    static void PressAt(HWND bar, DWORD at, INT x, INT y) {
        POINT p = Screen(bar, x, y);
        HeadlessMouseMove(at, p.x, p.y);
        HeadlessButton(at, 0, 1);
    }
    static void MoveTo(HWND bar, DWORD at, INT x, INT y) {
        POINT p = Screen(bar, x, y);
        HeadlessMouseMove(at, p.x, p.y);
    }
    static void ReleaseAt(DWORD at) { HeadlessButton(at, 0, 0); }

    static std::vector<WPARAM> Codes() {
        std::vector<WPARAM> out;
        for (const Told& t : g_host.told) out.push_back(t.code);
        return out;
    }
    // A pixel of a bar, by its client coordinates.
    static uint32_t Pixel(HWND bar, INT x, INT y) {
        POINT p = Screen(bar, x, y);
        return DisplayPixel(p.x, p.y);
    }
    // Where the drawn thumb of a horizontal bar starts (client x), found by
    // its white highlight on the middle row between the arrows; -1 when no
    // thumb is drawn.
    static INT ThumbStart(HWND bar) {
        RECT c;
        GetClientRect(bar, &c);
        INT arrow = c.bottom, line = LookLine();
        for (INT x = arrow; x < c.right - arrow; x++)
            if (Pixel(bar, x, (INT)(c.bottom / 2)) == 0xFFFFFF) return (INT)(x - line);
        return -1;
    }
};

// ---- codes from the parts and the keys -------------------------------------------

struct PartCase {
    const char* part;
    INT x;        // client x of the press on a 200 x 16 bar, range 0..100 at 50
    WPARAM code;  // told at the press
    INT position; // set by the host's answer
};

TEST_F(ScrollBar, EachPartTellsItsCodeThenEndScrollAtRelease) {
    const PartCase cases[] = {
        {"left arrow", 5, SB_LINEUP, 49},
        {"right arrow", 195, SB_LINEDOWN, 51},
        {"left page area", 30, SB_PAGEUP, 40},
        {"right page area", 170, SB_PAGEDOWN, 60},
    };
    DWORD t = 10;
    for (const PartCase& c : cases) {
        HWND bar = MakeBar(20, 40, 200, 16, Horizontal | WS_TABSTOP, 0, 100, 50);
        HeadlessSetClock(t);
        PressAt(bar, t, c.x, 8);
        ReleaseAt(t);
        Drain();
        ASSERT_EQ(g_host.told.size(), 2u) << c.part;
        EXPECT_EQ(g_host.told[0].message, (UINT)WM_HSCROLL) << c.part;
        EXPECT_EQ(g_host.told[0].code, c.code) << c.part;
        EXPECT_EQ(g_host.told[0].bar, bar) << c.part;
        EXPECT_EQ(g_host.told[0].position, 50) << c.part;
        EXPECT_EQ(g_host.told[1].code, (WPARAM)SB_ENDSCROLL) << c.part;
        EXPECT_EQ(g_host.told[1].bar, bar) << c.part;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.position) << c.part;
        EXPECT_EQ(GetFocus(), bar) << c.part << ": a tab stop takes the focus";
        EXPECT_EQ(GetCapture(), 0) << c.part;
        DestroyWindow(bar);
        t += 1000; // far from a double click
    }
}

TEST_F(ScrollBar, TheBarOnlyTellsAndTheParentMovesTheThumb) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 100, 50);
    INT before = ThumbStart(bar);
    ASSERT_GT(before, 0);
    g_host.answer = 0;
    PressAt(bar, 0, 195, 8);
    ReleaseAt(0);
    Drain();
    EXPECT_EQ(Codes(), (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    EXPECT_EQ(ThumbStart(bar), before);
    EXPECT_NE(GetFocus(), bar) << "a bar that is no tab stop keeps no focus from a click";
}

TEST_F(ScrollBar, PressWhileCapturedAndHeldPartsDrawnSunken) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 100, 50);
    INT line = LookLine();
    // inside the right arrow's outline: the highlight, white when raised
    EXPECT_EQ(Pixel(bar, 200 - 16 + line, 8), 0xFFFFFFu);
    PressAt(bar, 0, 195, 8);
    Drain();
    EXPECT_EQ(GetCapture(), bar);
    EXPECT_EQ(Pixel(bar, 200 - 16 + line, 8), 0x808080u) << "a held arrow is sunken";
    // the pointer leaves the arrow: it is drawn raised again
    MoveTo(bar, 0, 100, 8);
    Drain();
    EXPECT_EQ(Pixel(bar, 200 - 16 + line, 8), 0xFFFFFFu);
    ReleaseAt(0);
    Drain();
    EXPECT_EQ(GetCapture(), 0);
    // a held page area darkens between the arrow and the thumb
    INT thumb = ThumbStart(bar);
    INT mid = (INT)((16 + thumb) / 2);
    EXPECT_EQ(Pixel(bar, mid, 8), 0xC0C0C0u);
    PressAt(bar, 0, mid, 8);
    Drain();
    EXPECT_EQ(Pixel(bar, mid, 8), 0x808080u);
    ReleaseAt(0);
    Drain();
    EXPECT_EQ(Pixel(bar, mid, 8), 0xC0C0C0u);
}

struct KeyCase {
    WORD vk;
    WPARAM code;
    INT position; // from 50 in 0..100, after the host's answer
};

TEST_F(ScrollBar, EachKeyTellsItsCodeThenEndScrollAtKeyUp) {
    const KeyCase cases[] = {
        {VK_LEFT, SB_LINEUP, 49},  {VK_UP, SB_LINEUP, 49},     {VK_RIGHT, SB_LINEDOWN, 51}, {VK_DOWN, SB_LINEDOWN, 51},
        {VK_PRIOR, SB_PAGEUP, 40}, {VK_NEXT, SB_PAGEDOWN, 60}, {VK_HOME, SB_TOP, 0},        {VK_END, SB_BOTTOM, 100},
    };
    HWND bar = MakeBar(20, 40, 200, 16, Horizontal | WS_TABSTOP, 0, 100, 50);
    EXPECT_EQ(SendMessage(bar, WM_GETDLGCODE, 0, 0), (LRESULT)DLGC_WANTARROWS);
    SetFocus(bar);
    ASSERT_EQ(GetFocus(), bar);
    for (const KeyCase& c : cases) {
        SetScrollPos(bar, SB_CTL, 50, TRUE);
        g_host.told.clear();
        HeadlessKey(0, c.vk, 1);
        Drain();
        ASSERT_EQ(g_host.told.size(), 1u) << c.vk;
        EXPECT_EQ(g_host.told[0].code, c.code) << c.vk;
        EXPECT_EQ(g_host.told[0].bar, bar) << c.vk;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.position) << c.vk;
        HeadlessKey(0, c.vk, 0);
        Drain();
        EXPECT_EQ(Codes(), (std::vector<WPARAM>{c.code, SB_ENDSCROLL})) << c.vk;
    }
    // other keys are not the bar's
    g_host.told.clear();
    HeadlessKey(0, 'A', 1);
    HeadlessKey(0, 'A', 0);
    HeadlessKey(0, VK_SPACE, 1);
    HeadlessKey(0, VK_SPACE, 0);
    Drain();
    EXPECT_TRUE(g_host.told.empty());
}

TEST_F(ScrollBar, VerticalBarTellsWmVScrollFromItsArrowsAndKeys) {
    HWND bar = MakeBar(300, 20, 16, 200, Vertical | WS_TABSTOP, 0, 100, 50);
    PressAt(bar, 0, 8, 5);
    ReleaseAt(0);
    PressAt(bar, 1000, 8, 195);
    ReleaseAt(1000);
    HeadlessSetClock(1000);
    Drain();
    HeadlessKey(1000, VK_DOWN, 1);
    HeadlessKey(1000, VK_DOWN, 0);
    Drain();
    ASSERT_EQ(g_host.told.size(), 6u);
    for (const Told& t : g_host.told) EXPECT_EQ(t.message, (UINT)WM_VSCROLL);
    EXPECT_EQ(Codes(),
              (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 51);
}

// ---- the position and the range ----------------------------------------------------

struct ClampCase {
    INT set;
    INT kept;
};

TEST_F(ScrollBar, SetScrollPosClampsToTheRangeAndReturnsThePrevious) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 2, 30, 10);
    INT minimum = -1, maximum = -1;
    GetScrollRange(bar, SB_CTL, &minimum, &maximum);
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(maximum, 30);
    const ClampCase cases[] = {{40, 30}, {-5, 2}, {2, 2}, {30, 30}, {1, 2}, {31, 30}, {17, 17}};
    INT previous = 10;
    for (const ClampCase& c : cases) {
        EXPECT_EQ(SetScrollPos(bar, SB_CTL, c.set, TRUE), previous) << c.set;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.kept) << c.set;
        previous = c.kept;
    }
    // a new range takes the position with it
    SetScrollRange(bar, SB_CTL, 0, 10, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    SetScrollRange(bar, SB_CTL, 20, 40, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
    // a window that is no bar control, and a window's own bars, have none
    EXPECT_EQ(SetScrollPos(host, SB_CTL, 5, TRUE), 0);
    EXPECT_EQ(GetScrollPos(host, SB_CTL), 0);
    EXPECT_EQ(SetScrollPos(bar, SB_HORZ, 25, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
    GetScrollRange(host, SB_CTL, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 0);
    // a destroyed bar leaves nothing behind
    DestroyWindow(bar);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 25, TRUE), 0);
}

TEST_F(ScrollBar, ANewBarHasAnEmptyRangeAndNoThumb) {
    HWND bar =
        CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 20, 40, 200, 16, host, 0, instance, nullptr);
    ASSERT_NE(bar, 0);
    Drain();
    INT minimum = -1, maximum = -1;
    GetScrollRange(bar, SB_CTL, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_EQ(ThumbStart(bar), -1);
    // the track tells nothing without a thumb; the arrows still do
    PressAt(bar, 0, 100, 8);
    ReleaseAt(0);
    PressAt(bar, 1000, 5, 8);
    ReleaseAt(1000);
    HeadlessSetClock(1000);
    Drain();
    EXPECT_EQ(Codes(), (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL}));
}

TEST_F(ScrollBar, RedrawFalseChangesTheStateWithoutRepainting) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 100, 0);
    INT before = ThumbStart(bar);
    ASSERT_EQ(before, 16 - LookLine()) << "at the minimum the thumb touches the left arrow";
    Display* d = DisplayGet();
    uint32_t changes = d->rowChanges;
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 100, FALSE), 0);
    SetScrollRange(bar, SB_CTL, 0, 200, FALSE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
    EXPECT_EQ(d->rowChanges, changes) << "nothing was drawn";
    EXPECT_EQ(ThumbStart(bar), before);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, bar, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "and nothing waits to be painted";
    // the next repaint shows the state that was set
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
    INT halfway = ThumbStart(bar);
    EXPECT_GT(halfway, before);
    SetScrollPos(bar, SB_CTL, 200, TRUE);
    EXPECT_GT(ThumbStart(bar), halfway);
}

TEST_F(ScrollBar, APositionChangeRepaintsOnlyTheBar) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 100, 0);
    HWND other = MakeBar(20, 80, 200, 16, SBS_HORZ, 0, 100, 0);
    INT otherThumb = ThumbStart(other);
    INT paints = g_host.paints;
    INT top, bottom;
    int palette;
    DisplayTakeChanges(&top, &bottom, &palette);
    SetScrollPos(bar, SB_CTL, 60, TRUE);
    DisplayTakeChanges(&top, &bottom, &palette);
    RECT r;
    GetWindowRect(bar, &r);
    ASSERT_LT(top, bottom) << "the bar was drawn at once";
    EXPECT_GE(top, r.top);
    EXPECT_LE(bottom, r.bottom);
    Drain();
    EXPECT_EQ(g_host.paints, paints);
    EXPECT_EQ(ThumbStart(other), otherThumb);
    // setting the position it has already draws nothing
    SetScrollPos(bar, SB_CTL, 60, TRUE);
    DisplayTakeChanges(&top, &bottom, &palette);
    EXPECT_GE(top, bottom);
}

// ---- the thumb's place ------------------------------------------------------------------

struct PlaceCase {
    INT minimum, maximum, position;
};

TEST_F(ScrollBar, TheDrawnThumbFollowsThePositionAcrossTheTrack) {
    // a 200 x 16 bar: arrows 16 wide, the thumb 16 wide, lines shared with the arrows
    const INT w = 200, h = 16, line = LookLine();
    const INT from = (INT)(h - line), travel = (INT)(w - 2 * h + 2 * line - h);
    const PlaceCase cases[] = {
        {0, 100, 0},  {0, 100, 100},  {0, 100, 50}, {0, 100, 25}, {2, 30, 2}, {2, 30, 30},         {2, 30, 16},
        {0, 1000, 1}, {0, 1000, 999}, {-50, 50, 0}, {0, 1, 1},    {0, 1, 0},  {100, 32000, 32000}, {100, 32000, 100},
    };
    HWND bar = MakeBar(20, 40, w, h, SBS_HORZ, 0, 100, 0);
    for (const PlaceCase& c : cases) {
        SetScrollRange(bar, SB_CTL, c.minimum, c.maximum, FALSE);
        SetScrollPos(bar, SB_CTL, c.position, FALSE);
        InvalidateRect(bar, nullptr, FALSE);
        UpdateWindow(bar);
        double proportional = from + (double)(c.position - c.minimum) * travel / (c.maximum - c.minimum);
        INT at = ThumbStart(bar);
        EXPECT_NEAR(at, proportional, 0.5) << c.minimum << ".." << c.maximum << " at " << c.position;
        if (c.position == c.minimum) {
            EXPECT_EQ(at, from) << "the thumb touches the left arrow";
        }
        if (c.position == c.maximum) {
            EXPECT_EQ(at + h, w - h + line) << "the thumb touches the right arrow";
        }
    }
}

// ---- holding and dragging ----------------------------------------------------------------

TEST_F(ScrollBar, AHeldArrowRepeatsAfter400msThenEvery50ms) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 1000, 0);
    PressAt(bar, 0, 195, 8);
    ReleaseAt(1000);
    RunUntil(1200);
    std::vector<DWORD> lines;
    for (const Told& t : g_host.told)
        if (t.code == SB_LINEDOWN) lines.push_back(t.time);
    std::vector<DWORD> expected = {0};
    for (DWORD t = 400; t < 1000; t += 50) expected.push_back(t);
    EXPECT_EQ(lines, expected) << "one at the press, then from 400 ms every 50 ms while held";
    ASSERT_FALSE(g_host.told.empty());
    EXPECT_EQ(g_host.told.back().code, (WPARAM)SB_ENDSCROLL);
    EXPECT_EQ(g_host.told.back().time, 1000u);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), (INT)expected.size());
}

TEST_F(ScrollBar, AHeldArrowPausesWhileThePointerIsOffIt) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 1000, 0);
    PressAt(bar, 0, 5 + 190, 8);
    MoveTo(bar, 500, 100, 30); // off the bar: still captured
    MoveTo(bar, 800, 195, 8);
    ReleaseAt(1000);
    RunUntil(1200);
    std::vector<DWORD> lines;
    for (const Told& t : g_host.told)
        if (t.code == SB_LINEDOWN) lines.push_back(t.time);
    EXPECT_EQ(lines, (std::vector<DWORD>{0, 400, 450, 800, 850, 900, 950}));
}

TEST_F(ScrollBar, AHeldPageAreaRepeatsUntilTheThumbReachesThePointer) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 100, 0);
    const INT pointer = 120;
    PressAt(bar, 0, pointer, 8);
    ReleaseAt(2000);
    RunUntil(2200);
    INT pages = 0;
    for (const Told& t : g_host.told) pages += t.code == SB_PAGEDOWN;
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), pages * 10);
    EXPECT_LT(GetScrollPos(bar, SB_CTL), 100) << "it stopped before the end";
    INT thumb = ThumbStart(bar);
    EXPECT_LE(thumb, pointer);
    EXPECT_GT(thumb + 16, pointer) << "the thumb is under the pointer";
    EXPECT_EQ(g_host.told.back().code, (WPARAM)SB_ENDSCROLL);
    // and back: a held left page area stops at the pointer too
    g_host.told.clear();
    PressAt(bar, 3000, 30, 8);
    ReleaseAt(5000);
    RunUntil(5200);
    thumb = ThumbStart(bar);
    EXPECT_LE(thumb, 30);
    EXPECT_GT(thumb + 16, 30);
}

struct DragCase {
    const char* where;
    INT toX;      // client x the pointer is dragged to
    INT position; // told by SB_THUMBTRACK and SB_THUMBPOSITION
};

TEST_F(ScrollBar, DraggingTheThumbTracksThenTellsTheFinalPosition) {
    // 0..100 on a 200 x 16 bar: the thumb's start travels from 15 to 169 (154 pixels)
    const INT line = LookLine(), from = (INT)(16 - line), travel = (INT)(200 - 32 + 2 * line - 16);
    const DragCase cases[] = {
        {"past the left end", -40, 0},
        {"onto the left arrow", 4, 0},
        {"past the right end", 260, 100},
        {"onto the right arrow", 196, 100},
        // the thumb is held at its middle: its start goes to toX - 8
        {"a quarter", (INT)(from + travel / 4 + 8), 25},
        {"three quarters", (INT)(from + travel * 3 / 4 + 8), 75},
    };
    DWORD t = 0;
    for (const DragCase& c : cases) {
        HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 100, 50);
        INT thumb = ThumbStart(bar);
        ASSERT_GT(thumb, 0);
        HeadlessSetClock(t);
        PressAt(bar, t, (INT)(thumb + 8), 8);
        MoveTo(bar, t, c.toX, 8);
        Drain();
        EXPECT_EQ(GetCapture(), bar) << c.where;
        ASSERT_EQ(g_host.told.size(), 1u) << c.where;
        EXPECT_EQ(g_host.told[0].code, (WPARAM)SB_THUMBTRACK) << c.where;
        EXPECT_EQ(g_host.told[0].position, c.position) << c.where;
        // the thumb is drawn where the pointer holds it
        INT expectedAt = (INT)(c.toX - 8);
        if (expectedAt < from) expectedAt = from;
        if (expectedAt > from + travel) expectedAt = (INT)(from + travel);
        EXPECT_EQ(ThumbStart(bar), expectedAt) << c.where;
        ReleaseAt(t);
        Drain();
        EXPECT_EQ(Codes(), (std::vector<WPARAM>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL})) << c.where;
        EXPECT_EQ(g_host.told[1].position, c.position) << c.where;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.position) << c.where;
        EXPECT_EQ(GetCapture(), 0) << c.where;
        DestroyWindow(bar);
        t += 1000;
    }
}

TEST_F(ScrollBar, ADragTellsEachNewPositionOnceAndEndsWhereReleased) {
    HWND bar = MakeBar(20, 40, 200, 16, SBS_HORZ, 0, 10, 0);
    INT thumb = ThumbStart(bar);
    PressAt(bar, 0, (INT)(thumb + 8), 8);
    // pixel steps: 154 pixels of travel for 10 positions
    for (INT x = thumb + 8; x <= thumb + 8 + 160; x += 2) MoveTo(bar, 0, x, 8);
    MoveTo(bar, 0, -100, 8);
    ReleaseAt(0);
    Drain();
    std::vector<INT> tracked;
    for (const Told& t : g_host.told)
        if (t.code == SB_THUMBTRACK) tracked.push_back(t.position);
    std::vector<INT> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0};
    EXPECT_EQ(tracked, expected);
    ASSERT_GE(g_host.told.size(), 2u);
    EXPECT_EQ(g_host.told[g_host.told.size() - 2].code, (WPARAM)SB_THUMBPOSITION);
    EXPECT_EQ(g_host.told[g_host.told.size() - 2].position, 0);
    EXPECT_EQ(g_host.told.back().code, (WPARAM)SB_ENDSCROLL);
}

// ---- disabled and focused -------------------------------------------------------------

TEST_F(ScrollBar, ADisabledBarHasGreyArrowsNoThumbAndTakesNoInput) {
    HWND bar = MakeBar(20, 40, 200, 16, Horizontal | WS_TABSTOP, 0, 100, 50);
    // the middle of each arrow's glyph is black while enabled
    EXPECT_EQ(Pixel(bar, 8, 8), 0x000000u);
    EXPECT_EQ(Pixel(bar, 200 - 8, 8), 0x000000u);
    EXPECT_GT(ThumbStart(bar), 0);
    EnableWindow(bar, FALSE);
    Drain();
    EXPECT_EQ(Pixel(bar, 8, 8), 0x808080u);
    EXPECT_EQ(Pixel(bar, 200 - 8, 8), 0x808080u);
    EXPECT_EQ(ThumbStart(bar), -1);
    for (INT x = 16; x < 200 - 16; x++) EXPECT_EQ(Pixel(bar, x, 8), 0xC0C0C0u) << x;
    PressAt(bar, 0, 195, 8);
    ReleaseAt(0);
    PressAt(bar, 1000, 100, 8);
    ReleaseAt(1000);
    HeadlessSetClock(1000);
    Drain();
    HeadlessKey(1000, VK_RIGHT, 1);
    HeadlessKey(1000, VK_RIGHT, 0);
    Drain();
    EXPECT_TRUE(g_host.told.empty());
    EXPECT_NE(GetFocus(), bar);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    // enabled again, it draws its thumb again
    EnableWindow(bar, TRUE);
    Drain();
    EXPECT_GT(ThumbStart(bar), 0);
}

TEST_F(ScrollBar, TheFocusShowsAsADottedRectangleInsideTheThumb) {
    HWND bar = MakeBar(20, 40, 200, 16, Horizontal | WS_TABSTOP, 0, 100, 50);
    INT thumb = ThumbStart(bar);
    auto blackInside = [&]() {
        int n = 0;
        for (INT y = 3; y < 13; y++)
            for (INT x = (INT)(thumb + 3); x < thumb + 13; x++) n += Pixel(bar, x, y) == 0;
        return n;
    };
    EXPECT_EQ(blackInside(), 0);
    SetFocus(bar);
    EXPECT_GT(blackInside(), 4);
    // dotted: every other pixel along its top edge
    EXPECT_EQ(Pixel(bar, (INT)(thumb + 3), 3), 0x000000u);
    EXPECT_EQ(Pixel(bar, (INT)(thumb + 4), 3), 0xC0C0C0u);
    SetFocus(host);
    EXPECT_EQ(blackInside(), 0);
    EXPECT_EQ(ThumbStart(bar), thumb);
}

// ---- the look at two densities ---------------------------------------------------------------

TEST_F(ScrollBar, ThePictureAt96And192Dpi) {
    const INT densities[] = {96, 192};
    for (INT dpi : densities) {
        Start(dpi);
        ASSERT_EQ(PlatformDpi(), dpi);
        auto s = [dpi](int v) { return (INT)MulDiv((INT)v, dpi, 96); };
        INT h = s(16), w = s(240), line = LookLine();
        HWND a = MakeBar(s(10), s(10), w, h, Horizontal | WS_TABSTOP, 2, 30, 2);
        HWND b = MakeBar(s(10), s(40), w, h, Horizontal | WS_TABSTOP, 0, 1000, 600);
        HWND c = MakeBar(s(10), s(70), w, h, Horizontal, 0, 100, 100); // no tab stop: b keeps the focus
        HWND d = MakeBar(s(10), s(100), w, h, Horizontal | WS_TABSTOP, 0, 100, 40);
        HWND e = MakeBar(s(10), s(130), w, h, SBS_HORZ, 0, 0, 0);
        HWND v = MakeBar(s(270), s(10), h, s(136), SBS_VERT, 0, 10, 3);
        EnableWindow(d, FALSE);
        SetFocus(b);
        // one held arrow, drawn sunken (the host lets the position be)
        g_host.answer = 0;
        PressAt(c, 0, (INT)(h / 2), (INT)(h / 2));
        Drain();
        std::string path = "/tmp/moiray-scrollbars-" + std::to_string(dpi) + ".png";
        EXPECT_EQ(DisplayWritePng(path.c_str()), 1);
        // lines are LookLine() thick: the bar's top frame and the thumb's outline
        EXPECT_EQ(line, dpi / 96);
        for (INT y = 0; y < line; y++) EXPECT_EQ(Pixel(a, (INT)(w / 2), y), 0x000000u) << dpi;
        EXPECT_EQ(Pixel(a, (INT)(w / 2), line), 0xC0C0C0u) << dpi;
        EXPECT_EQ(ThumbStart(a), (INT)(h - line)) << dpi;
        EXPECT_EQ(ThumbStart(c) + h, w - h + line) << dpi;
        EXPECT_EQ(ThumbStart(d), -1) << dpi;
        EXPECT_EQ(ThumbStart(e), -1) << dpi;
        EXPECT_EQ(GetFocus(), b) << dpi;
        ReleaseAt(0);
        Drain();
        (void)v;
    }
}

} // namespace
