// Message boxes: their answers, their layout around the text and the icon,
// their place over the owner, and the hook's MSGF_MESSAGEBOX.
#include "dialogs/dialog_fixture.h"

namespace {

// MessageBox returns only once the box is answered, so a test that opens one first queues a key
// with Press, or a callback with At that looks at the box and then presses the key itself.
class MessageBoxes : public DialogTest {
protected:
    // The box is the active window while it runs.
    static HWND Box() { return GetActiveWindow(); }
};

struct AnswerCase {
    UINT type;
    WORD key;
    INT result;
};

TEST_F(MessageBoxes, AnswersByKey) {
    const AnswerCase cases[] = {
        {MB_OK, VK_RETURN, IDOK},
        {MB_OK, VK_ESCAPE, IDOK}, // without Cancel, Escape means OK
        {MB_OKCANCEL, VK_RETURN, IDOK},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_OK | MB_ICONSTOP, VK_SPACE, IDOK}, // the focused OK button pressed by the space bar
    };
    for (const AnswerCase& c : cases) {
        // The key is timed from the current clock reading, not at a fixed time, because an earlier
        // case may already have moved the clock on.
        Press(HeadlessClock() + 100, c.key);
        EXPECT_EQ(MessageBox(0, "Text", "Caption", c.type), c.result) << c.type << " " << c.key;
    }
}

// Starts at -1, which is not MSGF_MESSAGEBOX, so the test fails if the hook is never called.
LRESULT g_lastCode = -1;
// Returning 0 lets the message go on to the box; a nonzero result would claim the Enter key and
// leave the box open.
LRESULT RecordCode(INT code, WPARAM, LPARAM) {
    g_lastCode = code;
    return 0;
}

TEST_F(MessageBoxes, TheHookIsToldItIsAMessageBox) {
    SetWindowsHook(WH_MSGFILTER, RecordCode);
    Press(100, VK_RETURN);
    EXPECT_EQ(MessageBox(0, "Text", "Caption", MB_OK), IDOK);
    EXPECT_EQ(g_lastCode, MSGF_MESSAGEBOX);
    UnhookWindowsHook(WH_MSGFILTER, RecordCode);
}

// Measured in screen coordinates while the box is up, and checked after MessageBox has returned.
struct Layout {
    RECT box, client, icon, text, ok;
    char caption[64];
    HWND focus, okButton;
    int red, yellow;
};

TEST_F(MessageBoxes, TheIconIsAtTheLeftTheTextBesideItOkCentredBelow) {
    // Static, so the callback can fill it without capturing it, and zeroed, so the pixel counts
    // start from 0.
    static Layout l;
    At(10, [this] {
        HWND box = Box();
        GetWindowRect(box, &l.box);
        GetWindowText(box, l.caption, sizeof l.caption);
        l.okButton = GetDlgItem(box, IDOK);
        l.focus = GetFocus();
        HWND icon = 0, text = 0;
        // The icon and the text are told apart by elimination: OK is skipped by its id, a child of
        // style SS_ICON is the icon, and what is left is taken as the text.
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            LONG style = GetWindowLong(c, GWL_STYLE);
            if (GetDlgCtrlID(c) == IDOK) continue;
            if ((style & SS_TYPEMASK) == SS_ICON)
                icon = c;
            else
                text = c;
        }
        GetWindowRect(icon, &l.icon);
        GetWindowRect(text, &l.text);
        GetWindowRect(l.okButton, &l.ok);
        for (INT y = l.icon.top; y < l.icon.bottom; y++)
            for (INT x = l.icon.left; x < l.icon.right; x++) {
                l.red += DisplayPixel(x, y) == 0xFF0000u;
                l.yellow += DisplayPixel(x, y) == 0xFFFF00u;
            }
        // Enter is queued only after everything is measured, so the box is still on the screen for
        // the pixel reads.
        Press(HeadlessClock() + 10, VK_RETURN);
    });
    EXPECT_EQ(MessageBox(0, "The password is not right. Type it again, with the same letters in upper and lower case.",
                         "Password", MB_OK | MB_ICONSTOP),
              IDOK);
    EXPECT_STREQ(l.caption, "Password");
    EXPECT_EQ(l.focus, l.okButton) << "OK has the focus";
    EXPECT_EQ(l.icon.right - l.icon.left, 32);
    // The icon covers 32 by 32, or 1024 pixels, so more than 200 means about a fifth of it is pure
    // red.
    EXPECT_GT(l.red, 200) << "a red stop sign";
    EXPECT_EQ(l.yellow, 0);
    EXPECT_LT(l.icon.right, l.text.left) << "the text beside the icon";
    EXPECT_GT(l.ok.top, l.text.bottom) << "OK below the text";
    EXPECT_GT(l.ok.top, l.icon.bottom) << "and below the icon";
    INT middle = (l.box.left + l.box.right) / 2;
    EXPECT_LE(std::abs((l.ok.left + l.ok.right) / 2 - middle), 2) << "OK centred";
    // centred on the 640 by 480 screen
    EXPECT_LE(std::abs((l.box.left + l.box.right) / 2 - 320), 1);
    EXPECT_LE(std::abs((l.box.top + l.box.bottom) / 2 - 240), 1);
}

TEST_F(MessageBoxes, CentredOverItsOwnerWithTheExclamationIcon) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BoxOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindow("BoxOwner", "", WS_POPUP | WS_VISIBLE, 300, 200, 300, 200, 0, 0, instance, 0);
    static RECT box;
    static int yellow = 0;
    // Starts TRUE, so the check below passes only if the callback ran and found the owner
    // disabled.
    static BOOL ownerEnabled = TRUE;
    At(10, [this, owner] {
        GetWindowRect(Box(), &box);
        ownerEnabled = IsWindowEnabled(owner);
        // The whole box is scanned, so the icon need not be located first.
        for (INT y = box.top; y < box.bottom; y++)
            for (INT x = box.left; x < box.right; x++) yellow += DisplayPixel(x, y) == 0xFFFF00u;
        Press(HeadlessClock() + 10, VK_RETURN);
    });
    EXPECT_EQ(MessageBox(owner, "Short.", "Note", MB_OK | MB_ICONEXCLAMATION), IDOK);
    // The owner's centre is 300 + 300 / 2 = 450 across and 200 + 200 / 2 = 300 down; a box centred
    // on the screen would be at 320 and 240 and fail.
    EXPECT_LE(std::abs((box.left + box.right) / 2 - 450), 1);
    EXPECT_LE(std::abs((box.top + box.bottom) / 2 - 300), 1);
    EXPECT_GT(yellow, 100) << "the yellow triangle";
    EXPECT_FALSE(ownerEnabled);
    // The owner is disabled only while the box runs; afterwards it must be enabled and active
    // again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(MessageBoxes, LoadIconKnowsTheSystemsIcons) {
    for (LPCSTR id : {IDI_HAND, IDI_EXCLAMATION, IDI_ASTERISK, IDI_QUESTION}) {
        HICON icon = LoadIcon(0, id);
        EXPECT_NE(icon, 0);
        HDC dc = GetDC(0);
        EXPECT_TRUE(DrawIcon(dc, 0, 0, icon));
        ReleaseDC(0, dc);
    }
    // Without an instance only the system's own icon ids are found, and 1 is not among them.
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(1)), 0);
    EXPECT_EQ(LoadIcon(instance, IDI_HAND), 0) << "the program has no icons of its own";
    HDC dc = GetDC(0);
    EXPECT_FALSE(DrawIcon(dc, 0, 0, 0));
    ReleaseDC(0, dc);
}

} // namespace
