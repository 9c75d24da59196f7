// The system menu of a dialog: opened by Alt+Space or a press on the
// caption's box, a popup of its own class that leaves the activation and
// the focus with the dialog and holds the capture; the ways it closes
// without a choice; Close chosen by Enter, by its letter, by the mouse and
// by a double click on the box, ending the dialog through its Cancel path;
// none of them (nor Alt+F4) with Close greyed; a dialog procedure that keeps
// SC_CLOSE for itself; the highlight over the items; the look at 96 and 192
// DPI, written to /tmp/moiray-sysmenu-*.png.
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "platform/dialogs/dialogs_internal.h"
#include "platform/user/user_internal.h"

namespace {

const uint32_t Black = 0x000000, White = 0xFFFFFF, Grey = 0x808080, Navy = 0x000080;

// The open menu's popup (a shown window of the menu class), 0 when none is.
HWND MenuPopup() {
    for (HWND h : WindowAll()) {
        Window* w = WindowGet(h);
        if (w && w->cls && w->cls->name == SystemMenuClassName && WindowOnScreen(w)) return h;
    }
    return 0;
}

// Windows of the menu class, shown or not.
int MenuWindows() {
    int n = 0;
    for (HWND h : WindowAll()) {
        Window* w = WindowGet(h);
        if (w && w->cls && w->cls->name == SystemMenuClassName) n++;
    }
    return n;
}

RECT BoxOf(HWND window) {
    RECT box = {0, 0, 0, 0};
    NonClientSystemBox(window, &box);
    return box;
}

POINT Middle(const RECT& r) { return POINT{(INT)((r.left + r.right) / 2), (INT)((r.top + r.bottom) / 2)}; }

// The parts of the open menu on the screen: the white box with its border
// (the popup less its shadow) and the rows of Move and Close.
struct MenuParts {
    RECT popup, box, move, close;
};

MenuParts PartsOf(HWND popup) {
    MenuParts p = {};
    GetWindowRect(popup, &p.popup);
    INT l = LookLine(), shadow = (INT)(2 * l);
    p.box = {p.popup.left, p.popup.top, (INT)(p.popup.right - shadow), (INT)(p.popup.bottom - shadow)};
    INT row = (INT)((p.box.bottom - p.box.top - 2 * l) / 2);
    p.move = {(INT)(p.box.left + l), (INT)(p.box.top + l), (INT)(p.box.right - l), (INT)(p.box.top + l + row)};
    p.close = {p.move.left, p.move.bottom, p.move.right, (INT)(p.move.bottom + row)};
    return p;
}

int CountIn(const RECT& r, uint32_t colour) {
    int n = 0;
    for (INT y = r.top; y < r.bottom; y++)
        for (INT x = r.left; x < r.right; x++)
            if (DisplayPixel(x, y) == colour) n++;
    return n;
}

class SysMenu : public DialogTest {
protected:
    void TearDown() override {
        unsetenv("MOIRAY_DPI");
        DialogTest::TearDown();
    }
    // A click at the middle of the running dialog's system-menu box, at `at`.
    void ClickBox(DWORD at) {
        At(at, [this, at] {
            POINT c = Middle(BoxOf(Seen().dialog));
            Click(at + 1, c.x, c.y);
        });
    }
    // A click at the middle of the open menu's Close row, at `at`.
    void ClickClose(DWORD at) {
        At(at, [this, at] {
            HWND popup = MenuPopup();
            if (!popup) return;
            POINT c = Middle(PartsOf(popup).close);
            Click(at + 1, c.x, c.y);
        });
    }
};

// ---- opening, and closing without a choice ----------------------------------------------

TEST_F(SysMenu, AltSpaceOpensAPopupThatLeavesTheDialogActive) {
    static struct {
        HWND popup, owner, active, capture;
        INT focus;
        int captionActive;
        RECT popupRect, box;
        HWND popupAfter, captureAfter;
        BOOL openAfter;
        INT focusAfter;
        UINT soundAfter;
    } seen;
    seen = {};
    Press(100, VK_SPACE, VK_MENU);
    At(150, [] {
        HWND d = Seen().dialog;
        seen.popup = MenuPopup();
        seen.owner = GetWindow(seen.popup, GW_OWNER);
        seen.active = GetActiveWindow();
        seen.capture = GetCapture();
        seen.focus = FocusId();
        seen.captionActive = WindowGet(d)->captionActive;
        GetWindowRect(seen.popup, &seen.popupRect);
        seen.box = BoxOf(d);
    });
    Press(200, VK_ESCAPE); // the menu's
    At(250, [] {
        seen.popupAfter = MenuPopup();
        seen.captureAfter = GetCapture();
        seen.openAfter = IsWindow(Seen().dialog);
        seen.focusAfter = FocusId();
        seen.soundAfter = IsDlgButtonChecked(Seen().dialog, IdSound);
    });
    Press(300, VK_ESCAPE); // the dialog's
    EXPECT_EQ(Open(), ResultCancel);
    ASSERT_NE(seen.popup, 0) << "Alt+Space opened the menu";
    EXPECT_EQ(seen.owner, Seen().dialog) << "the dialog owns it";
    EXPECT_EQ(seen.active, Seen().dialog) << "the dialog stays active";
    EXPECT_TRUE(seen.captionActive) << "and its caption navy";
    EXPECT_EQ(seen.capture, seen.popup) << "the menu holds the capture";
    EXPECT_EQ(seen.focus, IdSound) << "the focus stays where it was";
    EXPECT_EQ(seen.popupRect.top, seen.box.bottom) << "below the box";
    EXPECT_EQ(seen.popupRect.left, seen.box.left - LookLine()) << "its border on the frame's inner line";
    EXPECT_EQ(seen.popupAfter, 0) << "Escape closed the menu";
    EXPECT_EQ(seen.captureAfter, 0);
    EXPECT_TRUE(seen.openAfter) << "and only the menu";
    EXPECT_EQ(seen.focusAfter, IdSound);
    ASSERT_EQ(Seen().commands.size(), 1u) << "the menu's Escape never reached the dialog";
    EXPECT_EQ(Seen().commands[0].id, IDCANCEL);
    EXPECT_EQ(seen.soundAfter, 0u) << "the space of Alt+Space did not reach the focused check box";
    EXPECT_EQ(MenuWindows(), 0) << "the popup went with the menu";
}

TEST_F(SysMenu, APressOnTheBoxOpensItAndTheDialogKeepsTheClick) {
    static HWND popup, active, capture;
    static int clientClicks = 0;
    Seen().handler = [](HWND, UINT m, WPARAM, LPARAM, BOOL*) {
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) clientClicks++;
        return 0;
    };
    ClickBox(100);
    At(150, [] {
        popup = MenuPopup();
        active = GetActiveWindow();
        capture = GetCapture();
    });
    Press(200, VK_ESCAPE);
    Press(300, VK_ESCAPE);
    EXPECT_EQ(Open(), ResultCancel);
    EXPECT_NE(popup, 0);
    EXPECT_EQ(active, Seen().dialog);
    EXPECT_EQ(capture, popup);
    EXPECT_EQ(clientClicks, 0) << "a press on the caption is no client click";
    EXPECT_EQ(Seen().commands.size(), 1u);
}

// How a menu is opened and then closed without choosing anything; the
// dialog stays as it was, and the keys and clicks that closed the menu go
// no further.
enum Opener { ByAltSpace, ByBox };
enum Closer { WithEscape, WithAltTapped, WithClickOutside, WithClickOnBoxLater };
struct CloseCase {
    const char* name;
    Opener opener;
    Closer closer;
};
const CloseCase CloseCases[] = {
    {"Alt+Space, Escape", ByAltSpace, WithEscape},
    {"Alt+Space, Alt alone", ByAltSpace, WithAltTapped},
    {"box, Escape", ByBox, WithEscape},
    {"box, a click outside on a check box", ByBox, WithClickOutside},
    {"Alt+Space, a click on the box", ByAltSpace, WithClickOnBoxLater},
    {"box, a click on the box after the double-click time", ByBox, WithClickOnBoxLater},
};

TEST_F(SysMenu, ClosingTheMenuWithoutAChoiceLeavesTheDialogAsItWas) {
    for (const CloseCase& c : CloseCases) {
        SCOPED_TRACE(c.name);
        Seen().commands.clear();
        static HWND openPopup, closedPopup;
        static BOOL stillOpen;
        static INT focus;
        static UINT longWait;
        openPopup = closedPopup = 0;
        DWORD t = HeadlessClock() + 100;
        if (c.opener == ByAltSpace)
            Press(t, VK_SPACE, VK_MENU);
        else
            ClickBox(t);
        At(t + 50, [] { openPopup = MenuPopup(); });
        DWORD close = t + 100 + GetDoubleClickTime();
        switch (c.closer) {
        case WithEscape: Press(close, VK_ESCAPE); break;
        case WithAltTapped: Press(close, VK_MENU); break;
        case WithClickOutside: ClickControl(close, IdLongWait); break;
        case WithClickOnBoxLater: ClickBox(close); break;
        }
        At(close + 100, [] {
            closedPopup = MenuPopup();
            stillOpen = IsWindow(Seen().dialog);
            focus = FocusId();
            longWait = IsDlgButtonChecked(Seen().dialog, IdLongWait);
        });
        Press(close + 200, VK_ESCAPE);
        EXPECT_EQ(Open(), ResultCancel);
        EXPECT_NE(openPopup, 0) << "the menu opened";
        EXPECT_EQ(closedPopup, 0) << "and closed";
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(focus, IdSound);
        EXPECT_EQ(longWait, 0u) << "the click outside went no further";
        ASSERT_EQ(Seen().commands.size(), 1u) << "only the last Escape reached the dialog";
        EXPECT_EQ(Seen().commands[0].id, IDCANCEL);
        EXPECT_EQ(MenuWindows(), 0);
    }
}

// The menu gives way to what ends the dialog under it: EndDialog from a
// timer of another window, or the program's quit (posted again, so that the
// dialog's loop ends too).
TEST_F(SysMenu, TheMenuGivesWayWhenTheDialogOrTheProgramEnds) {
    struct Case {
        const char* name;
        int quit;
        INT result;
    };
    const Case cases[] = {{"EndDialog", 0, 55}, {"PostQuitMessage", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static HWND popup;
        popup = 0;
        DWORD t = HeadlessClock() + 100;
        Press(t, VK_SPACE, VK_MENU);
        At(t + 50, [c] {
            popup = MenuPopup();
            if (c.quit)
                PostQuitMessage(0);
            else
                EndDialog(Seen().dialog, c.result);
        });
        EXPECT_EQ(Open(), c.result);
        EXPECT_NE(popup, 0) << "the menu was open";
        EXPECT_EQ(MenuWindows(), 0);
        EXPECT_EQ(GetCapture(), 0);
        MSG msg;
        EXPECT_EQ(PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message == WM_QUIT, c.quit != 0)
            << "the quit goes on after the dialog";
    }
}

// ---- choosing Close ----------------------------------------------------------------------

// The ways to ask for Close: from the menu (by keys, its letter, the mouse)
// and without it (a double click on the box, Alt+F4). With Close greyed the
// menu of the first seven stays open; a double click only closes the menu.
enum Way {
    ByEnter,
    ByDownEnter,
    ByLetter,
    ByAltLetter,
    ByAltF4InMenu,
    ByClickOnClose,
    ByDragFromBox,
    ByDoubleClickOnBox,
    ByAltF4
};
struct WayCase {
    const char* name;
    Way way;
    int greyedMenuStaysOpen;
};
const WayCase WayCases[] = {
    {"Alt+Space, Enter", ByEnter, 1},
    {"Alt+Space, Down, Enter", ByDownEnter, 1},
    {"Alt+Space, C", ByLetter, 1},
    {"Alt+Space, Alt+C", ByAltLetter, 1},
    {"Alt+Space, Alt+F4", ByAltF4InMenu, 1},
    {"box, a click on Close", ByClickOnClose, 1},
    {"a press on the box let go on Close", ByDragFromBox, 1},
    {"a double click on the box", ByDoubleClickOnBox, 0},
    {"Alt+F4", ByAltF4, 0},
};

class SysMenuChoice : public SysMenu {
protected:
    // Script one way to ask for Close from `t` on (all of it within 400 ms).
    void Ask(DWORD t, Way way) {
        switch (way) {
        case ByEnter:
            Press(t, VK_SPACE, VK_MENU);
            Press(t + 100, VK_RETURN);
            break;
        case ByDownEnter:
            Press(t, VK_SPACE, VK_MENU);
            Press(t + 100, VK_DOWN);
            Press(t + 200, VK_RETURN);
            break;
        case ByLetter:
            Press(t, VK_SPACE, VK_MENU);
            Press(t + 100, 'C');
            break;
        case ByAltLetter:
            Press(t, VK_SPACE, VK_MENU);
            Press(t + 100, 'C', VK_MENU);
            break;
        case ByAltF4InMenu:
            Press(t, VK_SPACE, VK_MENU);
            Press(t + 100, VK_F4, VK_MENU);
            break;
        case ByClickOnClose:
            ClickBox(t);
            ClickClose(t + 100);
            break;
        case ByDragFromBox:
            At(t, [this, t] {
                POINT b = Middle(BoxOf(Seen().dialog));
                HeadlessMouseMove(t + 1, b.x, b.y);
                HeadlessButton(t + 1, 0, 1);
                At(t + 50, [t] {
                    HWND popup = MenuPopup();
                    if (!popup) return;
                    POINT c = Middle(PartsOf(popup).close);
                    HeadlessMouseMove(t + 60, c.x, (INT)(c.y - 2));
                    HeadlessMouseMove(t + 70, c.x, c.y);
                    HeadlessButton(t + 80, 0, 0);
                });
            });
            break;
        case ByDoubleClickOnBox:
            At(t, [this, t] {
                POINT b = Middle(BoxOf(Seen().dialog));
                Click(t + 1, b.x, b.y);
                Click(t + 101, b.x, b.y);
            });
            break;
        case ByAltF4: Press(t, VK_F4, VK_MENU); break;
        }
    }
    static int closeCommands;
};
int SysMenuChoice::closeCommands = 0;

TEST_F(SysMenuChoice, CloseEndsTheDialogThroughItsCancelPath) {
    Seen().handler = [](HWND, UINT m, WPARAM w, LPARAM, BOOL*) {
        if (m == WM_SYSCOMMAND && (w & 0xFFF0) == SC_CLOSE) closeCommands++;
        return 0;
    };
    for (const WayCase& c : WayCases) {
        SCOPED_TRACE(c.name);
        Seen().commands.clear();
        closeCommands = 0;
        DWORD t = HeadlessClock() + 100;
        Ask(t, c.way);
        EXPECT_EQ(Open(), ResultCancel);
        EXPECT_EQ(closeCommands, 1) << "one WM_SYSCOMMAND SC_CLOSE";
        ASSERT_EQ(Seen().commands.size(), 1u);
        EXPECT_EQ(Seen().commands[0].id, IDCANCEL) << "as the Cancel button";
        EXPECT_EQ(MenuWindows(), 0);
        EXPECT_EQ(GetCapture(), 0);
    }
}

TEST_F(SysMenuChoice, AGreyedCloseKeepsTheDialogOpenEveryWay) {
    Seen().handler = [](HWND d, UINT m, WPARAM w, LPARAM, BOOL*) {
        if (m == WM_INITDIALOG) EnableMenuItem(GetSystemMenu(d, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        if (m == WM_SYSCOMMAND && (w & 0xFFF0) == SC_CLOSE) closeCommands++;
        return 0;
    };
    for (const WayCase& c : WayCases) {
        SCOPED_TRACE(c.name);
        Seen().commands.clear();
        closeCommands = 0;
        static BOOL stillOpen;
        static HWND popup;
        stillOpen = FALSE;
        popup = 0;
        DWORD t = HeadlessClock() + 100;
        Ask(t, c.way);
        At(t + 800, [this, t] {
            stillOpen = IsWindow(Seen().dialog);
            popup = MenuPopup();
            if (popup) Press(t + 900, VK_ESCAPE); // closes the menu left open
        });
        At(t + 1000, [] { EndDialog(Seen().dialog, 77); });
        EXPECT_EQ(Open(), 77);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(popup != 0, c.greyedMenuStaysOpen != 0) << "a greyed item does nothing, and the menu stays";
        EXPECT_EQ(closeCommands, c.way == ByAltF4 ? 1 : 0) << "the menu sends no SC_CLOSE for a greyed Close";
        EXPECT_TRUE(Seen().commands.empty()) << "no Cancel";
        EXPECT_EQ(MenuWindows(), 0);
    }
}

TEST_F(SysMenuChoice, ADialogProcedureMayKeepCloseForItself) {
    // as the unlock prompt does: SC_CLOSE reaches it, and it stays open
    Seen().handler = [](HWND, UINT m, WPARAM w, LPARAM, BOOL* r) {
        if (m != WM_SYSCOMMAND || (w & 0xFFF0) != SC_CLOSE) return 0;
        closeCommands++;
        *r = TRUE;
        return 1;
    };
    static BOOL stillOpen;
    static HWND popup;
    closeCommands = 0;
    Ask(100, ByEnter);
    At(500, [] {
        stillOpen = IsWindow(Seen().dialog);
        popup = MenuPopup();
        EndDialog(Seen().dialog, 77);
    });
    EXPECT_EQ(Open(), 77);
    EXPECT_EQ(closeCommands, 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(popup, 0) << "the menu closed all the same";
    EXPECT_TRUE(Seen().commands.empty());
}

// ---- the highlight -----------------------------------------------------------------------

TEST_F(SysMenu, TheHighlightGoesOnlyToItemsThatAreNotGreyed) {
    // navy pixels in the Move and Close rows after each step
    struct Step {
        const char* what;
        int moveNavy, closeNavy;
    };
    static const Step steps[] = {
        {"Alt+Space highlights Close, the first item not greyed", 0, 1},
        {"Up stays on Close", 0, 1},
        {"Down stays on Close", 0, 1},
        {"the pointer over the greyed Move takes the highlight away", 0, 0},
        {"the pointer over Close brings it back", 0, 1},
    };
    static int seen[5][2];
    Press(100, VK_SPACE, VK_MENU);
    auto look = [](int i) {
        return [i] {
            HWND popup = MenuPopup();
            if (!popup) return;
            MenuParts p = PartsOf(popup);
            seen[i][0] = CountIn(p.move, Navy) > 0;
            seen[i][1] = CountIn(p.close, Navy) > 0;
        };
    };
    At(150, look(0));
    Press(200, VK_UP);
    At(250, look(1));
    Press(300, VK_DOWN);
    At(350, look(2));
    At(400, [this] {
        POINT m = Middle(PartsOf(MenuPopup()).move);
        HeadlessMouseMove(401, m.x, m.y);
    });
    At(450, look(3));
    At(500, [this] {
        POINT c = Middle(PartsOf(MenuPopup()).close);
        HeadlessMouseMove(501, c.x, c.y);
    });
    At(550, look(4));
    Press(600, VK_ESCAPE);
    Press(700, VK_ESCAPE);
    EXPECT_EQ(Open(), ResultCancel);
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(steps[i].what);
        EXPECT_EQ(seen[i][0], steps[i].moveNavy);
        EXPECT_EQ(seen[i][1], steps[i].closeNavy);
    }
}

// ---- the look ----------------------------------------------------------------------------

struct MenuShot {
    MenuParts parts;
    RECT dialogBox;
    uint32_t borderTop, borderLeft, shadowRight, shadowBottom, caption;
    int cornerKept; // the corner the shadow leaves out shows what was under the menu
    int onlyStatic; // every pixel of the box is black, white, dark grey or navy
    int moveBlack, moveGrey, closeBlack, closeGrey, closeNavy, closeWhite, navyElsewhere;
    INT keyGap;    // from the right end of "Alt+F4" to the box's right border
    INT underline; // the longest run of text-coloured pixels in Move's lower half
};

// Open the menu by Alt+Space at `at`, shoot it at `at + 50`, close it with
// Escape; the PNG goes to /tmp/moiray-sysmenu-<name>.png.
void ShootMenu(SysMenu* t, DWORD at, MenuShot* shot, std::string name) {
    // the screen's row where the menu's top will be, before the menu is there
    static std::vector<uint32_t> row;
    t->At(at - 10, [] {
        RECT box = BoxOf(Seen().dialog);
        row.clear();
        for (INT x = 0; x < GetSystemMetrics(SM_CXSCREEN); x++) row.push_back(DisplayPixel(x, box.bottom));
    });
    t->Press(at, VK_SPACE, VK_MENU);
    t->At(at + 50, [shot, name] {
        HWND popup = MenuPopup();
        if (!popup) return;
        MenuShot& s = *shot;
        s.parts = PartsOf(popup);
        s.dialogBox = BoxOf(Seen().dialog);
        const MenuParts& p = s.parts;
        INT l = LookLine();
        s.borderTop = DisplayPixel((INT)((p.box.left + p.box.right) / 2), p.box.top);
        s.borderLeft = DisplayPixel(p.box.left, (INT)((p.box.top + p.box.bottom) / 2));
        s.shadowRight = DisplayPixel((INT)(p.box.right + l), (INT)((p.box.top + p.box.bottom) / 2));
        s.shadowBottom = DisplayPixel((INT)((p.box.left + p.box.right) / 2), (INT)(p.box.bottom + l));
        RECT window;
        GetWindowRect(Seen().dialog, &window);
        s.caption = DisplayPixel((INT)(window.right - 20), (INT)(window.top + 3 * l + 2));
        s.cornerKept =
            (size_t)p.box.right < row.size() && DisplayPixel(p.box.right, p.box.top) == row[(size_t)p.box.right];
        s.onlyStatic = 1;
        for (INT y = p.box.top; y < p.box.bottom; y++)
            for (INT x = p.box.left; x < p.box.right; x++) {
                uint32_t c = DisplayPixel(x, y);
                if (c != Black && c != White && c != Grey && c != Navy) s.onlyStatic = 0;
            }
        s.moveBlack = CountIn(p.move, Black);
        s.moveGrey = CountIn(p.move, Grey);
        s.closeBlack = CountIn(p.close, Black);
        s.closeGrey = CountIn(p.close, Grey);
        s.closeNavy = CountIn(p.close, Navy);
        s.closeWhite = CountIn(p.close, White);
        s.navyElsewhere = CountIn(p.move, Navy);
        // the text colour of Close: white on navy, else grey or black
        uint32_t ink = s.closeNavy ? White : s.closeGrey ? Grey : Black;
        INT rightmost = p.close.left;
        for (INT y = p.close.top; y < p.close.bottom; y++)
            for (INT x = p.close.left; x < p.close.right; x++)
                if (DisplayPixel(x, y) == ink && x > rightmost) rightmost = x;
        s.keyGap = (INT)(p.close.right - 1 - rightmost);
        s.underline = 0;
        INT middle = (INT)((p.move.top + p.move.bottom) / 2);
        for (INT y = middle; y < p.move.bottom; y++) {
            INT run = 0;
            for (INT x = p.move.left; x < p.move.right; x++) {
                run = DisplayPixel(x, y) == Grey ? (INT)(run + 1) : 0;
                if (run > s.underline) s.underline = run;
            }
        }
        std::string path = "/tmp/moiray-sysmenu-" + name + ".png";
        DisplayWritePng(path.c_str());
    });
    t->Press(at + 100, VK_ESCAPE);
}

TEST_F(SysMenu, TheMenuAt96And192DpiWithCloseEnabledAndGreyed) {
    static MenuShot shots[2][2]; // [dpi][greyed]
    const int dpis[2] = {96, 192};
    for (int k = 0; k < 2; k++) {
        setenv("MOIRAY_DPI", std::to_string(dpis[k]).c_str(), 1);
        StartPlatform((INT)(640 * dpis[k] / 96), (INT)(480 * dpis[k] / 96), DISPLAY_MODE_8);
        RegisterTestTemplate();
        std::string tag = std::to_string(dpis[k]);
        ShootMenu(this, 100, &shots[k][0], tag);
        At(300, [] { EnableMenuItem(GetSystemMenu(Seen().dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); });
        ShootMenu(this, 400, &shots[k][1], tag + "-greyed");
        At(600, [] { EndDialog(Seen().dialog, 0); });
        EXPECT_EQ(Open(), 0);
    }
    for (int k = 0; k < 2; k++) {
        for (int greyed = 0; greyed < 2; greyed++) {
            SCOPED_TRACE(std::to_string(dpis[k]) + (greyed ? " DPI, Close greyed" : " DPI, Close enabled"));
            const MenuShot& s = shots[k][greyed];
            INT l = (INT)(dpis[k] / 96);
            ASSERT_GT(s.parts.popup.right, s.parts.popup.left) << "the menu was open";
            EXPECT_EQ(s.parts.popup.top, s.dialogBox.bottom);
            EXPECT_EQ(s.parts.popup.left, s.dialogBox.left - l);
            EXPECT_EQ(s.borderTop, Black);
            EXPECT_EQ(s.borderLeft, Black);
            EXPECT_EQ(s.shadowRight, Grey);
            EXPECT_EQ(s.shadowBottom, Grey);
            EXPECT_EQ(s.caption, Navy) << "the dialog's caption stays active";
            EXPECT_TRUE(s.onlyStatic) << "static colours only";
            EXPECT_TRUE(s.cornerKept) << "the shadow's corner shows what is under the menu";
            EXPECT_EQ(s.moveBlack, 0) << "Move is greyed";
            EXPECT_GT(s.moveGrey, 0);
            EXPECT_EQ(s.navyElsewhere, 0);
            EXPECT_GE(s.underline, 5 * l) << "the M is underlined";
            if (greyed) {
                EXPECT_EQ(s.closeNavy, 0) << "nothing to highlight";
                EXPECT_EQ(s.closeBlack, 0);
                EXPECT_GT(s.closeGrey, 0);
            } else {
                EXPECT_GT(s.closeNavy, 0) << "Close highlighted";
                EXPECT_GT(s.closeWhite, 0) << "in white letters";
                EXPECT_EQ(s.closeGrey, 0);
            }
            // "Alt+F4" ends at the right margin
            EXPECT_GT(s.keyGap, 4 * l);
            EXPECT_LT(s.keyGap, 16 * l);
        }
    }
    // twice the DPI, about twice the size
    INT w96 = shots[0][0].parts.popup.right - shots[0][0].parts.popup.left;
    INT w192 = shots[1][0].parts.popup.right - shots[1][0].parts.popup.left;
    INT h96 = shots[0][0].parts.popup.bottom - shots[0][0].parts.popup.top;
    INT h192 = shots[1][0].parts.popup.bottom - shots[1][0].parts.popup.top;
    EXPECT_NEAR(w192, 2 * w96, w96 / 5);
    EXPECT_NEAR(h192, 2 * h96, h96 / 5);
}

} // namespace
