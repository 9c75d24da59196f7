// Window records: classes, extra bytes, procedures, text, z-order and placement.
#include "recorder.h"
#include "support/harness.h"

namespace {

// Checks the window calls of the platform layer: class registration, extra bytes, procedures,
// text, z-order, placement, enabling and parent links. SetUp empties the shared message record and
// registers the recorder class before each test body. Tests then create windows, change them
// through the API and read the state back through getters. Where the messages themselves matter, a
// test looks them up with SeenOf, so windows whose traffic is checked must run the recorder
// procedure.
class Windows : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The record is shared by the tests, so without this reset the message counts below would
        // include traffic from an earlier test.
        Recorder() = RecorderState{};
        RegisterRecorderClass(instance);
    }
};

TEST_F(Windows, ClassesAreFoundByNameWithoutCaseAndRegisteredOnce) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = "recorder";
    EXPECT_EQ(RegisterClass(&wc), 0) << "the same name again";
    HWND w = CreateWindow("RECORDER", "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, nullptr);
    EXPECT_NE(w, 0);
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, nullptr), 0);
    EXPECT_FALSE(UnregisterClass("Recorder", instance)) << "a window of the class exists";
    // Order matters: the class can be unregistered once its last window is gone, and after that
    // creation by that name returns 0.
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("Recorder", instance));
    EXPECT_EQ(CreateWindow("Recorder", "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, nullptr), 0);
    wc.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClass(&wc), 0);
}

// Records nothing, so a window of this class shows up in the record only after its procedure has
// been replaced.
LRESULT ExtraProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

TEST_F(Windows, ExtraBytesHoldWordsAndLongs) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = ExtraProc;
    // Eight bytes hold longs at offsets 0 and 4, or words at 0, 2, 4 and 6.
    wc.cbWndExtra = 8;
    wc.lpszClassName = "Extra";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("Extra", "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, nullptr);
    EXPECT_EQ(GetWindowLong(w, 0), 0) << "extra bytes start at zero";
    // The setter returns the previous value, hence 0 on this first write.
    EXPECT_EQ(SetWindowLong(w, 4, 0x12345678), 0);
    EXPECT_EQ(GetWindowLong(w, 4), 0x12345678);
    EXPECT_EQ(GetWindowWord(w, 4), 0x5678) << "little-endian, as the words overlap the long";
    EXPECT_EQ(GetWindowWord(w, 6), 0x1234);
    EXPECT_EQ(SetWindowWord(w, 0, 0xBEEF), 0);
    EXPECT_EQ(GetWindowWord(w, 0), 0xBEEF);
    // A long at 6 would need bytes 6 to 9 of 8. The read yields 0 rather than a part of the value,
    // although the word at 6 is 0x1234.
    EXPECT_EQ(GetWindowLong(w, 6), 0) << "past the end";
    EXPECT_EQ(GetWindowWord(w, 8), 0);
}

TEST_F(Windows, ProcedureValueMovesBetweenWindows) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = ExtraProc;
    wc.lpszClassName = "Extra";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND quiet = CreateWindow("Extra", "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, nullptr);
    HWND recording = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    // The procedure travels as a LONG. The test relies on this value being accepted by
    // SetWindowLong on another window.
    LONG recorder = GetWindowLong(recording, GWL_WNDPROC);
    EXPECT_NE(recorder, 0);
    EXPECT_NE(GetWindowLong(quiet, GWL_WNDPROC), recorder);
    Recorder().seen.clear();
    SetWindowLong(quiet, GWL_WNDPROC, recorder);
    SendMessage(quiet, WM_USER + 9, 0, 0);
    // An assertion, because the next line indexes the first entry.
    ASSERT_EQ(SeenOf(WM_USER + 9).size(), 1u);
    EXPECT_EQ(SeenOf(WM_USER + 9)[0].hwnd, quiet);
    EXPECT_EQ(SetWindowLong(quiet, GWL_WNDPROC, 12345), 0) << "not a procedure";
}

TEST_F(Windows, TextThroughMessages) {
    HWND w = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    SetWindowText(w, "Change Password");
    EXPECT_EQ(GetWindowTextLength(w), 15);
    char buffer[8];
    // The 8-byte buffer takes 7 characters plus the terminator, so the copy ends at the space
    // after "Change".
    EXPECT_EQ(GetWindowText(w, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Change ");
    // Counted before the null text is set, so this covers the first call alone.
    EXPECT_EQ(SeenOf(WM_SETTEXT).size(), 1u);
    SetWindowText(w, nullptr);
    EXPECT_EQ(GetWindowTextLength(w), 0);
}

TEST_F(Windows, OwnedWindowsStayAboveTheirOwner) {
    HWND owner = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND owned = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 10, 10, 20, 20, owner);
    HWND other = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // The window created last starts on top. Activating the owner then gives the order owned,
    // owner, other.
    EXPECT_EQ(GetWindow(owner, GW_HWNDFIRST), other);
    SetActiveWindow(owner);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetWindow(owner, GW_HWNDFIRST), owned) << "the owned window comes up with its owner";
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
    EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
    EXPECT_EQ(GetWindow(other, GW_HWNDNEXT), 0);
    EXPECT_EQ(GetWindow(other, GW_HWNDLAST), other);
    EXPECT_EQ(GetWindow(owner, GW_HWNDPREV), owned);
}

TEST_F(Windows, WindowOwnedByATopmostWindowIsTopmost) {
    HWND saver = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, WS_EX_TOPMOST);
    // Created without WS_EX_TOPMOST; the bit checked below comes from its owner.
    HWND prompt = MakeWindow(instance, WS_POPUP | WS_VISIBLE | WS_CAPTION, 200, 200, 100, 80, saver);
    HWND plain = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    EXPECT_TRUE(GetWindowLong(prompt, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(plain, GW_HWNDLAST), plain) << "a plain window stays below both";
    EXPECT_EQ(GetWindow(plain, GW_HWNDFIRST), prompt);
}

TEST_F(Windows, SetWindowPosMovesSizesAndReorders) {
    HWND a = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    struct Case {
        HWND after;
        INT x, y, cx, cy;
        UINT flags;
        RECT expected;
        HWND first;
    };
    // The rows run in order on the same window, each starting from the rectangle and z-order the
    // last one left. For example, the move to (5, 6) keeps the 100 x 100 size and ends at (105,
    // 106); resizing to 30 x 40 then ends at (35, 46).
    const Case cases[] = {
        {0, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {5, 6, 105, 106}, b},
        {0, 0, 0, 30, 40, SWP_NOMOVE | SWP_NOZORDER, {5, 6, 35, 46}, b},
        {HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE, {5, 6, 35, 46}, a},
        {HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE, {5, 6, 35, 46}, b},
        {HWND_TOPMOST, 1, 2, 3, 4, SWP_NOACTIVATE, {1, 2, 4, 6}, a},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SetWindowPos(a, c.after, c.x, c.y, c.cx, c.cy, c.flags));
        RECT r;
        GetWindowRect(a, &r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), c.first);
    }
    EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(SetWindowPos(a, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW));
    EXPECT_FALSE(IsWindowVisible(a));
}

TEST_F(Windows, EnableSendsWmEnableAndDisablingDropsTheFocus) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Without the focus to begin with, the later check that it was dropped would prove nothing.
    ASSERT_EQ(GetFocus(), w);
    // The result tells whether the window was disabled before the call, not whether the call
    // succeeded.
    EXPECT_FALSE(EnableWindow(w, FALSE)) << "it was enabled";
    EXPECT_TRUE(EnableWindow(w, FALSE)) << "it was disabled";
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_TRUE(EnableWindow(w, TRUE));
    EXPECT_TRUE(IsWindowEnabled(w));
    auto enables = SeenOf(WM_ENABLE);
    // Three calls give two messages, since disabling an already disabled window changes nothing
    // and sends none.
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, FALSE);
    EXPECT_EQ(enables[1].wParam, TRUE);
}

TEST_F(Windows, ChildIdAndParentWords) {
    HWND dialog = MakeWindow(instance, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 100);
    // For a child window the menu argument carries its id, here 203.
    HWND edit = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 12, dialog, (HMENU)203, instance, 0);
    EXPECT_EQ(GetWindowWord(edit, GWW_ID), 203);
    EXPECT_EQ(GetWindowWord(edit, GWW_HWNDPARENT), dialog);
    EXPECT_EQ(GetWindowWord(dialog, GWW_HWNDPARENT), 0) << "an unowned top-level window";
    EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & WS_CHILD);
    EXPECT_FALSE(GetWindowLong(dialog, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetParent(dialog), 0);
}

} // namespace
