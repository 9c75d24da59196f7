// DialogBox and the modal loop: templates and fonts, the owner's life
// while a dialog runs, timers of other windows, the message-filter hook,
// nested dialogs, the system menu's Close, WM_QUIT, and the GetDlgItem
// family.
#include <cstring>

#include "dialogs/dialog_fixture.h"
#include "platform/user/user_internal.h"

namespace {

// Opens a test dialog in the real modal loop on a headless display and checks what the dialog, its
// owner and the loop do. A test first puts input and callbacks on the headless clock with Press,
// Click, ClickControl or At, then calls Open, which comes back with the dialog's result once it
// has ended. What has to be observed while the dialog is up is therefore scheduled beforehand.
// Callbacks leave their findings in statics or globals, which are compared after Open returns,
// while Seen() keeps the dialog's handle and the commands it heard. The class adds an owner window
// that counts its timer ticks and clicks.
class Dialogs : public DialogTest {
protected:
    // A top-level window of another class, as the saver's would be.
    HWND MakeOwner(DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0, INT w = 640, INT h = 480) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = instance;
        // Black differs from the green that OwnerProc paints, so a green pixel on the display
        // proves that a tick has drawn there.
        wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        wc.lpszClassName = "Owner";
        RegisterClass(&wc);
        return CreateWindowEx(exStyle, "Owner", "Owner", style, 0, 0, w, h, 0, 0, instance, 0);
    }
    static LRESULT OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_TIMER) {
            ownerTimers++;
            // the saver draws into its whole window at every tick
            HDC dc = GetDC(w);
            RECT r = {0, 0, 640, 480};
            HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
            FillRect(dc, &r, green);
            // A brush is made at every tick, so it has to be deleted at every tick too.
            DeleteObject(green);
            ReleaseDC(w, dc);
            return 0;
        }
        if (m == WM_LBUTTONDOWN) ownerClicks++;
        return DefWindowProc(w, m, wp, lp);
    }
    // Static because a window procedure has no fixture object. The counts outlive a test, so a
    // test that reads one sets it to zero first.
    static int ownerTimers, ownerClicks;
};
int Dialogs::ownerTimers = 0;
int Dialogs::ownerClicks = 0;

TEST_F(Dialogs, AMissingTemplateGivesMinusOne) {
    // MAKEINTRESOURCE carries a number in the pointer itself, while the next call passes a real
    // string, so both ways of naming a template are tried.
    EXPECT_EQ(DialogBox(instance, MAKEINTRESOURCE(4321), 0, TestDialogProc), -1);
    EXPECT_EQ(DialogBox(instance, "NoSuchDialog", 0, TestDialogProc), -1);
    EXPECT_EQ(Seen().dialog, 0) << "no dialog was made";
}

TEST_F(Dialogs, EndDialogsValueIsReturnedAndTheOwnerComesBack) {
    HWND owner = MakeOwner();
    // Without the owner active beforehand, finding it active at the end would not show that the
    // dialog gave the activation back.
    ASSERT_EQ(GetActiveWindow(), owner);
    // Starts as TRUE, the wrong answer, so the test fails if the callback never runs. The value
    // must be taken inside the loop, since the owner is enabled again by the time Open returns.
    static BOOL ownerEnabledInside = TRUE;
    static HWND activeInside = 0;
    At(10, [owner] {
        ownerEnabledInside = IsWindowEnabled(owner);
        activeInside = GetActiveWindow();
        EndDialog(Seen().dialog, 1234);
    });
    EXPECT_EQ(Open(owner), 1234);
    EXPECT_FALSE(ownerEnabledInside) << "the owner is disabled while the dialog runs";
    EXPECT_EQ(activeInside, Seen().dialog);
    EXPECT_FALSE(IsWindow(Seen().dialog)) << "the dialog is gone";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(Dialogs, TheDisabledOwnerGetsNoClicks) {
    HWND owner = MakeOwner();
    ownerClicks = 0;
    // The template ends 20 + 228 = 248 units from the owner's left. Even with a base unit of 9
    // that is 248 * 9 / 4 = 558 pixels, left of x = 600.
    Click(10, 600, 450); // on the owner, away from the dialog
    At(20, [] { EndDialog(Seen().dialog, 0); });
    Open(owner);
    EXPECT_EQ(ownerClicks, 0);
    // This click is due 10 ms from now, so the first pass only clears what is already waiting.
    // Moving the clock on by 20 ms makes it due for the second pass.
    Click(HeadlessClock() + 10, 600, 450);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    HeadlessSetClock(HeadlessClock() + 20);
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(ownerClicks, 1) << "enabled again afterwards";
}

TEST_F(Dialogs, ThePositionIsRelativeToTheOwnersClientAreaInDialogUnits) {
    HWND owner = MakeOwner(WS_POPUP | WS_VISIBLE | WS_BORDER);
    // Moving the owner off the screen's corner makes screen and client coordinates differ, so a
    // dialog placed relative to the screen would fail.
    MoveWindow(owner, 30, 40, 600, 400, TRUE);
    static RECT where, mapped;
    At(10, [] {
        GetWindowRect(Seen().dialog, &where);
        mapped = {20, 16, 20 + 228, 16 + 126}; // the template's place and size
        // The mapping uses this dialog's own font, so it has to be asked while the dialog still
        // exists.
        MapDialogRect(Seen().dialog, &mapped);
        EndDialog(Seen().dialog, 0);
    });
    Open(owner);
    POINT origin = {0, 0};
    ClientToScreen(owner, &origin);
    // The owner's left edge is at 30 and its border is one pixel wide, so its client area begins
    // at 31.
    EXPECT_EQ(origin.x, 31);
    EXPECT_EQ(where.left, origin.x + mapped.left);
    EXPECT_EQ(where.top, origin.y + mapped.top);
    INT border, caption;
    // The template gives the size of the client area. The window is larger by a border on each
    // side, and in height by the caption as well.
    WindowFrame(WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, &border, &caption);
    EXPECT_EQ(where.right - where.left, mapped.right - mapped.left + 2 * border);
    EXPECT_EQ(where.bottom - where.top, mapped.bottom - mapped.top + 2 * border + caption);
}

TEST_F(Dialogs, BaseUnitsComeFromTheTemplatesFont) {
    static RECT mapped, control;
    static LONG cell;
    At(10, [] {
        HWND d = Seen().dialog;
        // Four units across and eight down map to exactly one base unit each way, so right and
        // bottom come out as the base units themselves.
        mapped = {0, 0, 4, 8};
        MapDialogRect(d, &mapped);
        GetWindowRect(GetDlgItem(d, IDOK), &control);
        POINT p = {control.left, control.top};
        ScreenToClient(d, &p);
        // The right-hand side is worked out in full before the assignment, so the old screen
        // coordinates still give the width and height.
        control = {p.x, p.y, (INT)(p.x + control.right - control.left), (INT)(p.y + control.bottom - control.top)};
        HDC dc = GetDC(d);
        // A fresh device context does not hold the dialog's font. Without this the metrics would
        // describe another font and the height check would mean nothing.
        SelectObject(dc, (HFONT)SendMessage(d, WM_GETFONT, 0, 0));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        cell = tm.tmHeight;
        ReleaseDC(d, dc);
        EndDialog(d, 0);
    });
    Open();
    INT baseX = mapped.right, baseY = mapped.bottom;
    EXPECT_GE(baseX, 4);
    EXPECT_LE(baseX, 9);
    EXPECT_EQ(baseY, cell) << "the height of a line of the font";
    // OK is at 36, 104 and 46 by 14 dialog units
    EXPECT_EQ(control.left, MulDiv(36, baseX, 4));
    EXPECT_EQ(control.top, MulDiv(104, baseY, 8));
    EXPECT_EQ(control.right - control.left, MulDiv(46, baseX, 4));
    EXPECT_EQ(control.bottom - control.top, MulDiv(14, baseY, 8));
}

TEST_F(Dialogs, AMissingFaceFallsBackToTheSystemsSans) {
    RegisterTestTemplate("No Such Face At All", 8);
    static char face[LF_FACESIZE];
    static INT controls = 0;
    At(10, [] {
        HWND d = Seen().dialog;
        HDC dc = GetDC(d);
        SelectObject(dc, (HFONT)SendMessage(d, WM_GETFONT, 0, 0));
        // GetTextFace names the face really in use, not the one that was asked for.
        GetTextFace(dc, sizeof face, face);
        ReleaseDC(d, dc);
        // Walks the dialog's direct children in z-order. The count shows that the missing face did
        // not stop any of the 13 controls from being made.
        for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) controls++;
        EndDialog(d, 77);
    });
    EXPECT_EQ(Open(), 77);
    EXPECT_NE(face[0], 0) << "a real face draws the dialog";
    EXPECT_STRNE(face, "No Such Face At All");
    EXPECT_EQ(controls, 13);
}

TEST_F(Dialogs, TimersOfOtherWindowsKeepFiringInsideTheLoop) {
    HWND saver = MakeOwner(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    ownerTimers = 0;
    ASSERT_TRUE(SetTimer(saver, 1, 10, 0));
    static int timersAtOpen = -1;
    // Read just after the dialog opens. At most one tick by then means that the later count was
    // gathered inside the modal loop.
    At(1, [] { timersAtOpen = ownerTimers; });
    At(500, [] { EndDialog(Seen().dialog, 0); });
    Open(saver);
    EXPECT_LE(timersAtOpen, 1);
    // 500 ms at one tick per 10 ms is 50, and 45 leaves room for a few that merge or come late.
    EXPECT_GE(ownerTimers, 45) << "about one every 10 ms for half a second";
    KillTimer(saver, 1);
}

TEST_F(Dialogs, TheDialogStandsAboveATopmostSaverThatKeepsDrawing) {
    HWND saver = MakeOwner(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    ownerTimers = 0;
    SetTimer(saver, 1, 10, 0);
    static RECT r;
    static uint32_t inside = 0, caption = 0, outside = 0;
    static HWND above = 0;
    At(300, [] {
        HWND d = Seen().dialog;
        GetWindowRect(d, &r);
        above = GetWindow(d, GW_HWNDFIRST);
        RECT ok;
        GetWindowRect(GetDlgItem(d, IDOK), &ok);
        // Three pixels above the middle of OK is bare dialog background, so white there means that
        // no green came through.
        inside = DisplayPixel((INT)((ok.left + ok.right) / 2), (INT)(ok.top - 3)); // the dialog's white
        // The point has to fall on bare caption; a pixel of the title's letters or of the frame
        // would give another colour.
        caption = DisplayPixel((INT)((r.left + r.right) / 2 + 60), (INT)(r.top + 8));
        outside = DisplayPixel((INT)(r.right + 5), (INT)(r.bottom + 5));
        EndDialog(d, 0);
    });
    Open(saver);
    EXPECT_GE(ownerTimers, 25);
    EXPECT_EQ(above, Seen().dialog) << "the dialog is the top of the z-order";
    EXPECT_EQ(inside, 0xFFFFFFu) << "the saver's drawing stops at the dialog";
    // DisplayPixel has red in the high byte and blue in the low one, the reverse of a COLORREF, so
    // navy is 0x000080.
    EXPECT_EQ(caption, 0x000080u) << "the active caption is navy";
    EXPECT_EQ(outside, 0x00FF00u) << "the saver draws around it";
    KillTimer(saver, 1);
}

// The hook is a plain function, so its record is global. Only the first four codes are kept, while
// the count goes on.
LRESULT g_hookCodes[4];
int g_hookCalls = 0;
// The message arrives as a far pointer packed into lParam and is unpacked before use. A nonzero
// result tells the loop that the message is dealt with, so the dialog never sees that Escape.
LRESULT ConsumeEscape(INT code, WPARAM, LPARAM lParam) {
    MSG* m = (MSG*)FarPointerGet(lParam);
    if (g_hookCalls < 4) g_hookCodes[g_hookCalls] = code;
    g_hookCalls++;
    return m && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE;
}

TEST_F(Dialogs, TheHookSeesEveryMessageAndMayConsumeIt) {
    g_hookCalls = 0;
    SetWindowsHook(WH_MSGFILTER, ConsumeEscape);
    // Escape comes before Enter, so if the hook let it through, the dialog would end with
    // ResultCancel and never reach the Enter.
    Press(100, VK_ESCAPE);
    Press(200, VK_RETURN);
    EXPECT_EQ(Open(), ResultOk) << "Escape was consumed by the hook, Enter was not";
    ASSERT_EQ(Seen().commands.size(), 1u);
    EXPECT_EQ(Seen().commands[0].id, IDOK);
    // Four calls fill the whole array, so the loop below compares no slot that was left unset.
    EXPECT_GE(g_hookCalls, 4);
    for (LRESULT code : g_hookCodes) EXPECT_EQ(code, MSGF_DIALOGBOX);
    UnhookWindowsHook(WH_MSGFILTER, ConsumeEscape);
}

// Dialog A runs dialog B from its Preview button, B runs a message box.
struct Nested {
    HWND a = 0, b = 0;
    // Both start as TRUE, the wrong answer, so a step that never ran makes the test fail.
    BOOL aEnabledInB = TRUE, bEnabledInBox = TRUE;
    INT focusInBAfterBox = 0, focusInAAfterB = 0;
    INT boxResult = 0, bResult = 0;
};
Nested g_nested;

// B is made from the same template as A and so has the same control ids, but it answers through
// this procedure instead of Seen().handler.
BOOL NestedB(HWND d, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        g_nested.b = d;
        return TRUE;
    }
    // wParam is the control's id alone; the notification code and the control's handle travel in
    // lParam.
    if (m == WM_COMMAND && w == IdPreview) {
        g_nested.aEnabledInB = IsWindowEnabled(g_nested.a);
        g_nested.boxResult = MessageBox(d, "A message over two dialogs.", "Nested", MB_OK | MB_ICONEXCLAMATION);
        g_nested.focusInBAfterBox = GetDlgCtrlID(GetFocus());
        return TRUE;
    }
    // Adding 50 sets B's result apart from a bare button id: Cancel, which is 2, comes back as 52.
    if (m == WM_COMMAND && (w == IDOK || w == IDCANCEL)) EndDialog(d, 50 + w);
    return m == WM_COMMAND;
}

TEST_F(Dialogs, NestedDialogsGiveTheFocusBackDownTheChain) {
    g_nested = Nested{};
    Seen().handler = [this](HWND d, UINT m, WPARAM w, LPARAM, BOOL* r) {
        if (m == WM_INITDIALOG) g_nested.a = d;
        if (d == g_nested.a && m == WM_COMMAND && w == IdPreview) {
            // Returns only after B has closed, so the next line reads the focus as B left it.
            g_nested.bResult = DialogBox(instance, MAKEINTRESOURCE(TestTemplateId), d, NestedB);
            g_nested.focusInAAfterB = GetDlgCtrlID(GetFocus());
            *r = TRUE;
            return 1;
        }
        return 0;
    };
    // A: Alt+P opens B; B: Tab to Medium, Alt+P opens the box; the box: Enter;
    // B: Escape; A: Escape
    Press(100, 'P', VK_MENU);
    Press(200, VK_TAB);
    Press(300, 'P', VK_MENU);
    // 350 lies between the Alt+P at 300 that opens the box and the Enter at 400 that closes it, so
    // B is seen while the box is up.
    At(350, [] { g_nested.bEnabledInBox = IsWindowEnabled(g_nested.b); });
    Press(400, VK_RETURN);
    Press(500, VK_ESCAPE);
    Press(600, VK_ESCAPE);
    EXPECT_EQ(Open(), ResultCancel);
    EXPECT_FALSE(g_nested.aEnabledInB);
    EXPECT_FALSE(g_nested.bEnabledInBox);
    EXPECT_EQ(g_nested.boxResult, IDOK);
    // Alt+P moves the focus to Preview as well as pressing it, so Preview is expected here and not
    // the radio button that Tab had reached.
    EXPECT_EQ(g_nested.focusInBAfterBox, IdPreview) << "B's focus comes back where it was";
    EXPECT_EQ(g_nested.bResult, 50 + IDCANCEL);
    EXPECT_EQ(g_nested.focusInAAfterB, IdPreview) << "then A's";
}

TEST_F(Dialogs, AGreyedCloseItemKeepsAltF4FromClosing) {
    static INT previous[3];
    static BOOL openAfterAltF4 = FALSE;
    Seen().handler = [](HWND d, UINT m, WPARAM, LPARAM, BOOL*) {
        if (m == WM_INITDIALOG) {
            HMENU menu = GetSystemMenu(d, FALSE);
            previous[0] = EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
            // EnableMenuItem returns the state before the call, so a second identical call shows
            // that the first one took effect.
            previous[1] = EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        }
        return 0;
    };
    Press(100, VK_F4, VK_MENU);
    At(200, [] {
        openAfterAltF4 = IsWindow(Seen().dialog);
        // Sent directly, this skips the keyboard, so the greyed state has to be respected by the
        // command itself and not just by Alt+F4.
        SendMessage(Seen().dialog, WM_SYSCOMMAND, SC_CLOSE, 0); // the Close item itself
    });
    At(300, [] {
        GetSystemMenu(Seen().dialog, TRUE); // the standard menu again: Close works
        // Reverting drops the altered menu, so the menu is fetched anew. The previous state read
        // here shows that the revert enabled Close, not this call.
        previous[2] = EnableMenuItem(GetSystemMenu(Seen().dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
    });
    Press(400, VK_F4, VK_MENU);
    EXPECT_EQ(Open(), ResultCancel);
    EXPECT_EQ(previous[0], (INT)MF_ENABLED);
    EXPECT_EQ(previous[1], (INT)MF_GRAYED);
    EXPECT_EQ(previous[2], (INT)MF_ENABLED) << "reverting enabled Close again";
    EXPECT_TRUE(openAfterAltF4);
    ASSERT_EQ(Seen().commands.size(), 1u) << "only the last Alt+F4 closed it, as Cancel";
    EXPECT_EQ(Seen().commands[0].id, IDCANCEL);
    EXPECT_EQ(EnableMenuItem(0x7777, SC_CLOSE, MF_GRAYED), -1) << "no such menu";
}

TEST_F(Dialogs, AnOrdinaryWindowsGreyedCloseKeepsItOpenToo) {
    HWND w = MakeOwner();
    EXPECT_EQ(EnableMenuItem((HMENU)w, SC_CLOSE, MF_GRAYED), -1) << "not its own menu yet";
    HMENU menu = GetSystemMenu(w, FALSE);
    // Positions count from zero, so 1 is the second item.
    EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_GRAYED), (INT)MF_ENABLED) << "Close is the second item";
    // SendMessage returns after the window has handled the command, so IsWindow can be asked on
    // the next line.
    SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED), (INT)MF_GRAYED);
    SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Dialogs, TheCaptionShowsWhichDialogIsActive) {
    static uint32_t outerWhileBox = 0, boxCaption = 0, outerAfter = 0;
    static RECT outer;
    Seen().handler = [this](HWND d, UINT m, WPARAM w, LPARAM, BOOL* r) {
        if (m != WM_COMMAND || w != IdPreview) return 0;
        GetWindowRect(d, &outer);
        // Both the look and the Enter must be scheduled before MessageBox, which does not return
        // until the box closes. The look comes 10 ms before the Enter.
        At(HeadlessClock() + 10, [] {
            RECT box;
            GetWindowRect(GetActiveWindow(), &box);
            outerWhileBox = DisplayPixel((INT)(outer.right - 12), (INT)(outer.top + 8));
            boxCaption = DisplayPixel((INT)(box.right - 12), (INT)(box.top + 8));
        });
        Press(HeadlessClock() + 20, VK_RETURN);
        // The owner passed is the button, a child window, yet the dialog around it has to turn
        // inactive.
        MessageBox(GetDlgItem(d, IdPreview), "Over the dialog.", "Box", MB_OK);
        *r = TRUE;
        return 1;
    };
    Press(100, 'P', VK_MENU);
    At(200, [] {
        outerAfter = DisplayPixel((INT)(outer.right - 12), (INT)(outer.top + 8));
        EndDialog(Seen().dialog, 0);
    });
    Open();
    EXPECT_EQ(outerWhileBox, 0xFFFFFFu) << "inactive: a white caption";
    EXPECT_EQ(boxCaption, 0x000080u) << "active: navy";
    EXPECT_EQ(outerAfter, 0x000080u) << "active again once the box is gone";
}

TEST_F(Dialogs, AQuitEndsTheLoopAndIsPostedAgain) {
    At(10, [] { PostQuitMessage(3); });
    // WM_QUIT ends the dialog without EndDialog, and the result is then 0.
    EXPECT_EQ(Open(), 0);
    EXPECT_FALSE(IsWindow(Seen().dialog));
    MSG m;
    // GetMessage returns zero for WM_QUIT. Finding it here with exit code 3 shows that the
    // dialog's loop passed the quit on to the loop outside.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
}

TEST_F(Dialogs, ClicksOnRadioButtonsAndTheirText) {
    ClickControl(10, IdFast);
    static UINT after[3];
    At(30, [] {
        // Counts on the ids of Slow, Medium and Fast being consecutive.
        for (int i = 0; i < 3; i++) after[i] = IsDlgButtonChecked(Seen().dialog, IdSlow + i);
    });
    ClickControl(40, IdSlow);
    At(60, [] { EndDialog(Seen().dialog, 0); });
    Open();
    EXPECT_EQ(after[0], 0u);
    EXPECT_EQ(after[1], 0u);
    EXPECT_EQ(after[2], 1u);
    EXPECT_EQ(IsDlgButtonChecked(Seen().dialog, IdSlow), 0u) << "the dialog is gone";
    std::vector<WPARAM> ids;
    for (auto& c : Seen().commands) ids.push_back(c.id);
    // Each click gives a single command, in order; the button that loses its check sends none.
    EXPECT_EQ(ids, (std::vector<WPARAM>{IdFast, IdSlow}));
}

TEST_F(Dialogs, AControlRepaintsOnlyItself) {
    static INT top = 0, bottom = 0;
    static RECT box;
    At(10, [] {
        int palette;
        // The call hands over the changed rows and starts a new record, so the second call covers
        // just what the click drew.
        DisplayTakeChanges(&top, &bottom, &palette); // forget the first frame
        box = ScreenRectOf(IdSound);
    });
    ClickControl(20, IdSound);
    At(40, [] {
        int palette;
        DisplayTakeChanges(&top, &bottom, &palette);
        EndDialog(Seen().dialog, 0);
    });
    Open();
    EXPECT_LT(top, bottom) << "the check box was drawn again";
    // Only rows are recorded, so this bounds the drawing from above and below but not from the
    // sides.
    EXPECT_GE(top, box.top);
    EXPECT_LE(bottom, box.bottom);
}

TEST_F(Dialogs, TheGetDlgItemFamily) {
    At(10, [] {
        HWND d = Seen().dialog;
        HWND ok = GetDlgItem(d, IDOK);
        EXPECT_TRUE(ok);
        EXPECT_EQ(GetDlgCtrlID(ok), IDOK);
        EXPECT_EQ(GetDlgItem(d, 4444), 0);
        char text[32];
        // The count leaves out the terminating zero: Cancel is 6.
        EXPECT_EQ(GetDlgItemText(d, IDCANCEL, text, sizeof text), 6);
        EXPECT_STREQ(text, "Cancel");
        CheckDlgButton(d, IdSound, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, IdSound), 1u);
        CheckRadioButton(d, IdSlow, IdFast, IdSlow);
        EXPECT_EQ(IsDlgButtonChecked(d, IdSlow), 1u);
        EXPECT_EQ(IsDlgButtonChecked(d, IdMedium), 0u);
        EXPECT_EQ(SendDlgItemMessage(d, IdFast, BM_GETCHECK, 0, 0), 0);
        // Going forward from the group's last button wraps to its first; TRUE in the next check
        // goes backward and wraps the other way.
        EXPECT_EQ(GetNextDlgGroupItem(d, GetDlgItem(d, IdFast), FALSE), GetDlgItem(d, IdSlow));
        EXPECT_EQ(GetNextDlgGroupItem(d, GetDlgItem(d, IdSlow), TRUE), GetDlgItem(d, IdFast));
        EXPECT_EQ(GetNextDlgTabItem(d, GetDlgItem(d, IDCANCEL), FALSE), GetDlgItem(d, IdSound));
        EXPECT_EQ(GetNextDlgTabItem(d, GetDlgItem(d, IdSound), TRUE), GetDlgItem(d, IDCANCEL));
        EndDialog(d, 0);
    });
    Open();
}

// One reading of a text: what GetDlgItemInt should return and what it should report through its
// success flag.
struct IntCase {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
};

TEST_F(Dialogs, DlgItemIntReadsAndWritesNumbers) {
    At(10, [] {
        HWND d = Seen().dialog;
        // The limits are those of 16 bits. Signed -5 comes back as the word 65531, 65535 is the
        // largest unsigned value, and 32768 is one too many when signed. A failed reading gives 0,
        // so only the flag tells it from a real "0".
        const IntCase cases[] = {
            {"42", FALSE, 42, TRUE},   {"  7 ", FALSE, 7, TRUE},      {"-5", TRUE, (UINT)(WORD)-5, TRUE},
            {"-5", FALSE, 0, FALSE},   {"65535", FALSE, 65535, TRUE}, {"65536", FALSE, 0, FALSE},
            {"32768", TRUE, 0, FALSE}, {"12a", FALSE, 0, FALSE},      {"", FALSE, 0, FALSE},
            {"0", TRUE, 0, TRUE},
        };
        for (const IntCase& c : cases) {
            SetDlgItemText(d, IdLabelName, c.text);
            // Neither TRUE nor FALSE, so a call that leaves the flag alone is caught.
            BOOL ok = 2;
            EXPECT_EQ(GetDlgItemInt(d, IdLabelName, &ok, c.isSigned), c.value) << c.text;
            EXPECT_EQ(ok, c.translated) << c.text;
        }
        char text[16];
        // The word 65524 is written as -12 because the last argument asks for a signed number.
        // Below, 60000 stays positive as it is unsigned.
        SetDlgItemInt(d, IdLabelName, (UINT)(WORD)-12, TRUE);
        GetDlgItemText(d, IdLabelName, text, sizeof text);
        EXPECT_STREQ(text, "-12");
        SetDlgItemInt(d, IdLabelName, 60000, FALSE);
        GetDlgItemText(d, IdLabelName, text, sizeof text);
        EXPECT_STREQ(text, "60000");
        EndDialog(d, 0);
    });
    Open();
}

} // namespace
