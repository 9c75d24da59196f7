// The control classes' table and notifications, and the look's shapes,
// drawn straight into a plain window at 96 and 192 DPI.
#include <cstdlib>
#include <vector>

#include "dialogs/host_fixture.h"
#include "platform/dialogs/dialogs_internal.h"

namespace {

// Checks the button and static controls and the look's drawing functions by their results: pixels
// read back from the display, notifications gathered from the host window, and answers to
// messages. The drawing tests paint straight into the host's device context and compare single
// pixels. The input tests script mouse and key events at virtual times, pump them through Run and
// then look at Heard(). SetUp starts a host at 96 DPI; a test for another density calls Start
// again and takes its device context and line width after that.
const uint32_t Black = 0x000000, White = 0xFFFFFF, Face = 0xC0C0C0, Shadow = 0x808080;

class Controls : public ControlHostTest {
protected:
    void SetUp() override {
        ControlHostTest::SetUp();
        Start(96);
    }
    // A platform at this DPI with a white top-level window to draw into.
    void Start(int dpi) { StartHost(dpi, 400, 300); }
    // Everything that can happen now and later (scripted input) happens.
    void Run() {
        // GetMessage returns 0 once the script is used up and nothing else is due, and that is
        // what ends the loop. A control that kept a timer going for ever would hang the test here.
        MSG m;
        while (GetMessage(&m, 0, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // For a child window the menu argument carries the control's id, which comes back in its
    // notifications. The position is in pixels of the host's client area and is not scaled by the
    // DPI.
    HWND Child(LPCSTR cls, LPCSTR text, DWORD style, INT x, INT y, INT w, INT h, INT id) {
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, host, (HMENU)id, instance, 0);
    }
    // The events are merely scripted here, so a caller has to call Run before it looks at the
    // outcome. The release comes 10 ms after the press; what follows needs a later time than at +
    // 10.
    void Click(DWORD at, INT x, INT y) {
        HeadlessMouseMove(at, x, y);
        HeadlessButton(at, 0, 1);
        HeadlessButton(at + 10, 0, 0);
    }
};

TEST_F(Controls, EveryClassOfTheTableIsRegistered) {
    // Window class names are compared without regard to case, so the list holds both names in two
    // spellings.
    for (LPCSTR cls : {"STATIC", "BUTTON", "static", "Button"}) {
        HWND h = Child(cls, "x", 0, 0, 0, 10, 10, 5);
        EXPECT_TRUE(h) << cls;
        EXPECT_TRUE(DestroyWindow(h)) << cls;
    }
}

TEST_F(Controls, ControlNotifyTellsTheParentIdHandleAndCode) {
    HWND b = Child("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 60, 20, 321);
    ASSERT_TRUE(b);
    // Both bytes of the code are non-zero, so a notification cut to eight bits on its way to the
    // parent would show.
    ControlNotify(b, 0x1234);
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].window, host);
    EXPECT_EQ(Heard()[0].id, 321);
    EXPECT_EQ(Heard()[0].control, b);
    EXPECT_EQ(Heard()[0].notification, 0x1234);
}

TEST_F(Controls, LookLineFollowsTheDpi) {
    // The three results fit dpi / 96 rounded to whole pixels: 96 gives 1, 192 gives 2, and 144
    // gives 1.5 and so 2.
    EXPECT_EQ(LookLine(), 1);
    Start(192);
    EXPECT_EQ(LookLine(), 2);
    Start(144);
    EXPECT_EQ(LookLine(), 2) << "one and a half rounds up";
}

TEST_F(Controls, LookMnemonicFindsTheFirstSingleAmpersand) {
    struct Case {
        LPCSTR text;
        char letter;
    };
    // Ampersands pair up from the left: in "&&&x" the first two are one literal ampersand and the
    // third marks the x, while "A && B" has none left over. The letter comes back in upper case,
    // so "Sa&ve" gives V; a digit comes back as it is, and an ampersand at the very end marks
    // nothing.
    const Case cases[] = {{"&OK", 'O'},  {"Cancel", 0}, {"Sa&ve", 'V'}, {"A && B", 0},     {"A && &Bee", 'B'},
                          {"&&&x", 'X'}, {"end&", 0},   {"", 0},        {"&1 second", '1'}};
    for (const Case& c : cases) EXPECT_EQ(LookMnemonic(c.text), c.letter) << c.text;
    // A null text is a valid argument and counts as text without a mnemonic.
    EXPECT_EQ(LookMnemonic(nullptr), 0);
}

// The bevel of a push button at both densities: outline with its corners
// left out, highlight one line wide at top and left, shadow two lines wide
// at bottom and right; pressed, a shadow along top and left only.
TEST_F(Controls, LookButtonDrawsTheClassicBevel) {
    for (int dpi : {96, 192}) {
        Start(dpi);
        // Asked after Start because it depends on the DPI just set: 1, then 2. The expected rows
        // and columns below are written in l and so hold for both densities.
        INT l = LookLine();
        HDC dc = GetDC(host);
        RECT r = {10, 10, 90, 40};
        // The third argument asks for the pressed look, the fourth for the heavy outline. The
        // three buttons stand 100 pixels apart, so the same offsets can be compared on them.
        LookButton(dc, &r, 0, 0);
        RECT p = {110, 10, 190, 40};
        LookButton(dc, &p, 1, 0);
        RECT d = {210, 10, 290, 40};
        LookButton(dc, &d, 0, 1);
        ReleaseDC(host, dc);
        EXPECT_EQ(DisplayPixel(10, 10), White) << dpi << ": corner left out";
        EXPECT_EQ(DisplayPixel(50, 10), Black) << dpi;
        EXPECT_EQ(DisplayPixel(50, 10 + l - 1), Black) << dpi << ": outline one line wide";
        EXPECT_EQ(DisplayPixel(50, 10 + l), White) << dpi << ": highlight";
        EXPECT_EQ(DisplayPixel(10 + l, 25), White) << dpi;
        EXPECT_EQ(DisplayPixel(50, 25), Face) << dpi;
        // Counted upwards from the bottom edge, 40, which is itself outside the rectangle. At 96
        // DPI row 39 is outline, rows 38 and 37 are shadow and row 36 is face; at 192 DPI rows 39
        // and 38 are outline, 37 to 34 shadow and 33 face.
        EXPECT_EQ(DisplayPixel(50, 40 - l - 1), Shadow) << dpi;
        EXPECT_EQ(DisplayPixel(50, 40 - 3 * l), Shadow) << dpi << ": shadow two lines wide";
        EXPECT_EQ(DisplayPixel(50, 40 - 3 * l - 1), Face) << dpi;
        EXPECT_EQ(DisplayPixel(90 - 3 * l, 25), Shadow) << dpi;
        // pressed
        EXPECT_EQ(DisplayPixel(150, 10 + l), Shadow) << dpi;
        EXPECT_EQ(DisplayPixel(110 + l, 25), Shadow) << dpi;
        EXPECT_EQ(DisplayPixel(150, 40 - l - 1), Face) << dpi << ": no shadow below when pressed";
        // heavy: a second line of outline inside the first
        EXPECT_EQ(DisplayPixel(250, 10 + l), Black) << dpi;
        // The extra line of outline pushes the highlight in by one line: at 96 DPI rows 10 and 11
        // are black and the white starts at row 12.
        EXPECT_EQ(DisplayPixel(250, 10 + 2 * l), White) << dpi;
    }
}

TEST_F(Controls, LookFocusRectIsDotted) {
    HDC dc = GetDC(host);
    RECT r = {20, 20, 60, 30};
    LookFocusRect(dc, &r);
    ReleaseDC(host, dc);
    // The dots are not one chequerboard over the whole rectangle: (21, 20) is blank and (59, 22)
    // is inked, though x + y is odd for both. Right and bottom are exclusive, so the last column
    // is 59 and the last row 29.
    EXPECT_EQ(DisplayPixel(20, 20), Black);
    EXPECT_EQ(DisplayPixel(21, 20), White);
    EXPECT_EQ(DisplayPixel(22, 20), Black);
    EXPECT_EQ(DisplayPixel(20, 29), Black);
    EXPECT_EQ(DisplayPixel(20, 22), Black);
    EXPECT_EQ(DisplayPixel(59, 22), Black);
    EXPECT_EQ(DisplayPixel(40, 25), White) << "inside stays";
}

TEST_F(Controls, LookMarksShowTheirCheck) {
    HDC dc = GetDC(host);
    RECT box = {10, 10, 100, 30};
    INT textLeft = LookCheckMark(dc, &box, 1, 1);
    RECT radio = {10, 40, 100, 60};
    INT radioLeft = LookRadioMark(dc, &radio, 1, 1);
    RECT emptyRadio = {10, 70, 100, 90};
    LookRadioMark(dc, &emptyRadio, 0, 1);
    ReleaseDC(host, dc);
    EXPECT_GT(textLeft, 10 + 8);
    EXPECT_LT(textLeft, 10 + 30);
    EXPECT_EQ(radioLeft, textLeft) << "both marks are of one size";
    // Works the mark's size back from the returned x, where the text starts: the mark begins at
    // the rectangle's left, 10, and a gap of 4 follows it. A return of 27, for example, means a
    // side of 13, and centring in the 20-pixel height puts its top at 10 + (20 - 13) / 2 = 13.
    INT side = textLeft - 10 - 4;
    INT top = 10 + (20 - side) / 2;
    EXPECT_EQ(DisplayPixel(10, top + side / 2), Black) << "the box's left side";
    EXPECT_EQ(DisplayPixel(10 + side / 2, top + side / 2), Black) << "the X crosses the middle";
    EXPECT_EQ(DisplayPixel(10 + side / 2, top + 2), White) << "the X leaves the top middle";
    INT rtop = 40 + (20 - side) / 2;
    EXPECT_EQ(DisplayPixel(10 + side / 2, rtop + side / 2), Black) << "the dot";
    EXPECT_EQ(DisplayPixel(10, rtop), White) << "a circle leaves its corners";
    INT etop = 70 + (20 - side) / 2;
    EXPECT_EQ(DisplayPixel(10 + side / 2, etop + side / 2), White) << "unchecked: no dot";
    EXPECT_EQ(DisplayPixel(10 + side / 2, etop), Black) << "the ring";
}

TEST_F(Controls, LookArrowPointsItsWay) {
    HDC dc = GetDC(host);
    // Squares of 16 pixels with gaps of 4 between them, so that rowWidth can scan 16 columns of
    // one arrow without touching the next.
    RECT up = {0, 100, 16, 116}, down = {20, 100, 36, 116}, grey = {40, 100, 56, 116};
    LookArrow(dc, &up, 0, 1);
    LookArrow(dc, &down, 1, 1);
    LookArrow(dc, &grey, 1, 0);
    ReleaseDC(host, dc);
    // the first black row of each: narrow at the tip
    auto rowWidth = [](INT left, INT y, uint32_t ink) {
        INT n = 0;
        for (INT x = left; x < left + 16; x++) n += DisplayPixel(x, y) == ink;
        return n;
    };
    // The scans stop at 116, below the squares, so an arrow that drew nothing fails an expectation
    // instead of looping on.
    INT upTop = 100, downTop = 100;
    while (upTop < 116 && rowWidth(0, upTop, Black) == 0) upTop++;
    while (downTop < 116 && rowWidth(20, downTop, Black) == 0) downTop++;
    ASSERT_LT(upTop, 116);
    EXPECT_EQ(rowWidth(0, upTop, Black), 1) << "up: the tip on top";
    EXPECT_GT(rowWidth(20, downTop, Black), 1) << "down: the base on top";
    // The grey arrow points down as well, so its base is expected in the row where the black one's
    // was found.
    EXPECT_GT(rowWidth(40, downTop, Shadow), 1) << "disabled: grey";
}

TEST_F(Controls, PushButtonClicksOnlyWhenReleasedInside) {
    HWND b = Child("BUTTON", "&Go", BS_PUSHBUTTON, 20, 20, 80, 24, 7);
    ASSERT_TRUE(b);
    Click(10, 40, 30);
    // down inside, up outside: no click
    HeadlessMouseMove(100, 50, 30);
    HeadlessButton(100, 0, 1);
    HeadlessMouseMove(110, 300, 200);
    HeadlessButton(120, 0, 0);
    Run();
    // Two presses but one notification: the button covers 20 to 100 by 20 to 44, and the second
    // press is let go at (300, 200).
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].id, 7);
    EXPECT_EQ(Heard()[0].notification, BN_CLICKED);
    EXPECT_EQ(GetCapture(), 0) << "the capture ends with the button";
    EXPECT_EQ(GetFocus(), b) << "a click gives the button the focus";
}

// What is seen at one moment of a press. The test fills in the button, and the probe writes the
// rest when its virtual time comes.
struct HeldProbe {
    HWND button;
    LRESULT state;
    HWND capture;
    uint32_t face;
};

TEST_F(Controls, PushButtonLooksPressedWhileHeldInside) {
    HWND b = Child("BUTTON", "Go", BS_PUSHBUTTON, 20, 20, 80, 24, 7);
    // HeadlessAt is given their addresses and uses them later, from inside Run. As statics they
    // would keep the values of an earlier run, so both are set afresh.
    static HeldProbe inside, outside;
    inside = {b, 0, 0, 0};
    outside = {b, 0, 0, 0};
    auto probe = [](void* data) {
        HeldProbe* p = (HeldProbe*)data;
        p->state = SendMessage(p->button, BM_GETSTATE, 0, 0);
        p->capture = GetCapture();
        p->face = DisplayPixel(21, 21 + 1); // where the pressed bevel's shadow runs
    };
    HeadlessMouseMove(10, 40, 30);
    HeadlessButton(10, 0, 1);
    // The times carry the test: press at 10, look at 20, pointer out at 30, look at 40, release at
    // 50. Both looks thus fall while the mouse button is down.
    HeadlessAt(20, probe, &inside);
    HeadlessMouseMove(30, 200, 200);
    HeadlessAt(40, probe, &outside);
    HeadlessButton(50, 0, 0);
    Run();
    EXPECT_TRUE(inside.state & 0x0004) << "pressed while held inside";
    EXPECT_EQ(inside.capture, b);
    EXPECT_EQ(inside.face, Shadow);
    EXPECT_FALSE(outside.state & 0x0004) << "raised again when the pointer leaves";
    EXPECT_EQ(outside.capture, b) << "still captured";
    // On a raised button the probed pixel belongs to the highlight, so white here means the bevel
    // was really redrawn.
    EXPECT_EQ(outside.face, White);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Controls, SpacePressesTheFocusedButton) {
    HWND b = Child("BUTTON", "Go", BS_PUSHBUTTON, 20, 20, 80, 24, 9);
    // Keys go to the window with the focus; without this the button would not hear the space bar.
    // Down and up together make one click.
    SetFocus(b);
    HeadlessKey(10, VK_SPACE, 1);
    HeadlessKey(20, VK_SPACE, 0);
    Run();
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].id, 9);
}

TEST_F(Controls, AutomaticCheckBoxToggles) {
    HWND c = Child("BUTTON", "&Sound", BS_AUTOCHECKBOX | WS_TABSTOP, 20, 20, 120, 20, 11);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    Click(10, 80, 30); // on its text
    Run();
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Starts after the first click's last event, at 20, because the virtual clock carries on from
    // one Run to the next.
    Click(100, 25, 30); // on its box
    Run();
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Heard().size(), 2u);
    SendMessage(c, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessage(c, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED) << "a two-state box has no third state";
}

TEST_F(Controls, AutomaticRadioButtonsUncheckTheirGroupOnly) {
    // WS_GROUP opens a group that lasts until the next sibling with that style: A, B and C belong
    // together, and D starts another.
    HWND a = Child("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 20, 100, 20, 21);
    HWND b = Child("BUTTON", "B", BS_AUTORADIOBUTTON, 20, 40, 100, 20, 22);
    HWND c = Child("BUTTON", "C", BS_AUTORADIOBUTTON, 20, 60, 100, 20, 23);
    HWND d = Child("BUTTON", "D", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 80, 100, 20, 24);
    // template order: first on top
    for (HWND h : {a, b, c, d}) SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SendMessage(a, BM_SETCHECK, 1, 0);
    SendMessage(d, BM_SETCHECK, 1, 0);
    Click(10, 60, 50); // B
    Run();
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(d, BM_GETCHECK, 0, 0), 1) << "the next group keeps its check";
    // A loses its check without telling the parent; the one notification is B's click.
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].id, 22);
}

TEST_F(Controls, GroupBoxLetsClicksThrough) {
    HWND group = Child("BUTTON", "Group", BS_GROUPBOX, 10, 10, 200, 100, 30);
    HWND inner = Child("BUTTON", "In", BS_AUTOCHECKBOX, 20, 40, 100, 20, 31);
    // With the group box on top, the click at (50, 50) reaches the check box only if the group box
    // lets hit tests pass through it.
    SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Click(10, 50, 50);
    Run();
    EXPECT_EQ(SendMessage(inner, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Controls, ButtonsAnswerWmGetDlgCode) {
    struct Case {
        DWORD style;
        LRESULT code;
    };
    // Dialog navigation uses these codes to find the default button and to treat radio buttons as
    // a group. The automatic and the manual kinds must answer alike.
    const Case cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_CHECKBOX, DLGC_BUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND h = Child("BUTTON", "x", c.style, 0, 0, 50, 20, 1);
        EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(h);
    }
    HWND s = Child("STATIC", "x", SS_LEFT, 0, 0, 50, 20, 1);
    EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Controls, BmSetStyleMakesAButtonTheDefault) {
    HWND b = Child("BUTTON", "OK", BS_PUSHBUTTON, 20, 20, 80, 24, 1);
    // Paints the button in its first style, so the pixel is known before the change. Row 21 is the
    // second row: highlight under a thin outline, black under a heavy one.
    Run();
    EXPECT_EQ(DisplayPixel(50, 21), White) << "one line of outline";
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & BS_TYPEMASK, (LONG)BS_DEFPUSHBUTTON);
    Run();
    EXPECT_EQ(DisplayPixel(50, 21), Black) << "the heavy outline";
}

} // namespace
