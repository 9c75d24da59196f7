// Input routing, the cursor, capture, focus and activation.
#include <algorithm>

#include "recorder.h"
#include "support/harness.h"

namespace {

// Checks how back-end input becomes window messages, and how the cursor, capture, focus and
// activation change on the way. In the usual path a test creates windows of the recording class,
// scripts some input, calls Drain to have it delivered and reads the messages from the recorder.
// Input runs on the plain headless back end; Activation restarts the platform on a copy that also
// takes events from the g_pending queue. Creating windows is recorded too, so several tests clear
// the recorder before the step they look at.
class Input : public RecorderTest {};

struct MouseCase {
    INT x, y;
    const char* expected; // "back", "front", "child", or "" for none
    INT cx, cy;           // client coordinates expected
};

TEST_F(Input, MouseGoesToTheTopmostVisibleWindowUnderThePointer) {
    HWND back = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND front = MakeWindow(instance, WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 200, 200);
    HWND child = MakeWindow(instance, WS_CHILD | WS_VISIBLE, 50, 60, 20, 20, front);
    ASSERT_TRUE(back && front && child);
    // Front's client area begins at 101, 101, so 150, 150 becomes 49, 49. The child's corner is at
    // 100 + 1 + 50 = 151 across and 100 + 1 + 60 = 161 down. The point 199, 199 lies in both
    // top-level windows and goes to front, which was created later.
    const MouseCase cases[] = {
        {10, 10, "back", 10, 10},
        {150, 150, "front", 49, 49}, // a 1-pixel border before the client area
        {151 + 10, 161 + 10, "child", 10, 10},
        {150, 50, "back", 150, 50},
        {250, 250, "front", 149, 149},
        {199, 199, "front", 98, 98},
    };
    DWORD t = 1;
    for (const MouseCase& c : cases) {
        Recorder().seen.clear();
        HeadlessMouseMove(t, c.x, c.y);
        // The clock is set to the time of the move so that Drain finds it due. t grows by one for
        // each case, so the clock does not run backwards.
        HeadlessSetClock(t++);
        Drain();
        auto moves = SeenOf(WM_MOUSEMOVE);
        ASSERT_EQ(moves.size(), 1u) << c.x << "," << c.y;
        HWND want = std::string(c.expected) == "back" ? back : std::string(c.expected) == "front" ? front : child;
        EXPECT_EQ(moves[0].hwnd, want) << c.x << "," << c.y;
        EXPECT_EQ((INT)LOWORD(moves[0].lParam), c.cx) << c.x << "," << c.y;
        EXPECT_EQ((INT)HIWORD(moves[0].lParam), c.cy) << c.x << "," << c.y;
        POINT p;
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST_F(Input, TopmostWindowsStayAboveLaterWindows) {
    HWND top = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, WS_EX_TOPMOST);
    HWND later = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // The topmost window was created first, yet the later one goes in below it.
    EXPECT_EQ(GetWindow(later, GW_HWNDFIRST), top);
    EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), later);
    HeadlessMouseMove(0, 5, 5);
    Drain();
    auto moves = SeenOf(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, top);
}

TEST_F(Input, CaptureTakesTheMouseEvenOutside) {
    HWND a = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    HWND b = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
    EXPECT_EQ(SetCapture(a), 0);
    EXPECT_EQ(GetCapture(), a);
    // The point lies inside b, but a has the capture. Since a has its corner at 0, 0 and no
    // border, the x it gets is the screen's 120, well outside its width of 50.
    HeadlessMouseMove(0, 120, 130);
    Drain();
    auto moves = SeenOf(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, a);
    EXPECT_EQ((INT)LOWORD(moves[0].lParam), 120);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
    // Almost the same point as before: with the capture gone, the window under the pointer gets
    // the message again.
    HeadlessMouseMove(1, 121, 130);
    HeadlessSetClock(1);
    Drain();
    EXPECT_EQ(SeenOf(WM_MOUSEMOVE).back().hwnd, b);
}

TEST_F(Input, DisabledWindowSwallowsTheMouse) {
    HWND below = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND above = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // A disabled window still stands in the way. Its mouse input is dropped and does not fall
    // through to the enabled window below.
    EnableWindow(above, FALSE);
    EXPECT_FALSE(IsWindowEnabled(above));
    HeadlessMouseMove(0, 10, 10);
    HeadlessButton(0, 0, 1);
    Drain();
    EXPECT_TRUE(SeenOf(WM_MOUSEMOVE).empty());
    EXPECT_TRUE(SeenOf(WM_LBUTTONDOWN).empty());
    (void)below;
}

TEST_F(Input, ButtonsAndTheirKeyState) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HeadlessMouseMove(0, 30, 40);
    // Button 2 is the right one and button 1 the middle one; the last argument is 1 for a press
    // and 0 for a release.
    HeadlessButton(1, 2, 1);
    HeadlessButton(2, 2, 0);
    HeadlessButton(3, 1, 1);
    HeadlessSetClock(3);
    Drain();
    EXPECT_EQ(Messages({WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN}),
              (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN}));
    auto down = SeenOf(WM_RBUTTONDOWN);
    EXPECT_EQ(down[0].hwnd, w);
    // The key state sent with a press already includes the button being pressed.
    EXPECT_EQ(down[0].wParam & MK_RBUTTON, MK_RBUTTON);
    EXPECT_EQ((INT)LOWORD(down[0].lParam), 30);
    EXPECT_EQ((INT)HIWORD(down[0].lParam), 40);
    // GetKeyState is negative while a key is down. The middle button is not released in the
    // script, whereas the right one went up at time 2.
    EXPECT_LT(GetKeyState(VK_MBUTTON), 0);
    EXPECT_GE(GetKeyState(VK_RBUTTON), 0);
}

TEST_F(Input, DoubleClickOnlyForClassesThatAskForIt) {
    // Double clicks are a class style, so the class has to be registered again with it before the
    // window is made.
    UnregisterClass("Recorder", instance);
    RegisterRecorderClass(instance, 0, CS_DBLCLKS);
    MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HeadlessMouseMove(0, 10, 10);
    // The second press comes 300 - 100 = 200 ms after the first and turns into a double click, in
    // place of a plain press. The third comes 1700 ms after the second and is a plain press again.
    HeadlessButton(100, 0, 1);
    HeadlessButton(150, 0, 0);
    HeadlessButton(300, 0, 1); // within 500 ms of the first press
    HeadlessButton(350, 0, 0);
    HeadlessButton(2000, 0, 1); // long after
    HeadlessSetClock(2000);
    Drain();
    EXPECT_EQ(Messages({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(Input, KeysGoToTheFocusWindowAndAltMakesSystemKeys) {
    HWND top = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = MakeWindow(instance, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    EXPECT_EQ(GetFocus(), top);
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(SetFocus(child), top);
    EXPECT_EQ(GetFocus(), child);
    auto kill = SeenOf(WM_KILLFOCUS);
    auto set = SeenOf(WM_SETFOCUS);
    ASSERT_FALSE(kill.empty());
    EXPECT_EQ(kill.back().hwnd, top);
    // Each of the two focus messages names the other window: WM_KILLFOCUS the one that gains the
    // focus, WM_SETFOCUS the one that loses it.
    EXPECT_EQ(kill.back().wParam, child);
    EXPECT_EQ(set.back().hwnd, child);
    EXPECT_EQ(set.back().wParam, top);
    Recorder().seen.clear();
    HeadlessKey(0, 'X', 1);
    HeadlessKey(0, 'X', 0);
    HeadlessKey(0, VK_MENU, 1);
    HeadlessKey(0, 'X', 1);
    HeadlessKey(0, 'X', 0);
    HeadlessKey(0, VK_MENU, 0);
    Drain();
    std::vector<UINT> keys = Messages({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    // Six key events give six messages. The first 'X' pair is plain; the Alt press, the second 'X'
    // pair and the Alt release are all system keys.
    EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP}));
    // The focus child gets them all, system keys included, although its parent is the active
    // window.
    for (auto& s : Recorder().seen)
        if (s.message >= WM_KEYDOWN && s.message <= WM_SYSKEYUP) {
            EXPECT_EQ(s.hwnd, child);
        }
    auto sys = SeenOf(WM_SYSKEYDOWN);
    // Entry 0 is the Alt key itself, so the 'X' pressed under Alt is entry 1.
    EXPECT_TRUE(sys[1].lParam & (1L << 29)) << "context bit: Alt held";
    auto up = SeenOf(WM_KEYUP);
    // The cast to an unsigned type keeps the shift from copying the sign down: bits 31 and 30 are
    // both set, which leaves binary 11, or 3.
    EXPECT_EQ((DWORD)up[0].lParam >> 30, 3u) << "a release has bits 30 and 31";
}

TEST_F(Input, HidingTheFocusWindowTakesTheFocusAway) {
    HWND top = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = MakeWindow(instance, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    SetFocus(child);
    Recorder().seen.clear();
    ShowWindow(child, SW_HIDE);
    // The focus goes to no window at all, not to the parent, though that is still visible.
    EXPECT_EQ(GetFocus(), 0);
    auto kill = SeenOf(WM_KILLFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    EXPECT_EQ(kill[0].hwnd, child);
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(IsWindowVisible(top));
    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(top));
    EXPECT_EQ(GetActiveWindow(), 0) << "no other window to take the activation";
}

TEST_F(Input, DestroyingTheActiveWindowActivatesItsOwner) {
    HWND saver = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, WS_EX_TOPMOST);
    HWND other = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    // For a popup the last argument is the owner, not a parent, so the prompt belongs to saver.
    HWND prompt = MakeWindow(instance, WS_POPUP | WS_VISIBLE | WS_CAPTION, 100, 100, 200, 100, saver);
    EXPECT_EQ(GetActiveWindow(), prompt);
    Recorder().seen.clear();
    DestroyWindow(prompt);
    EXPECT_EQ(GetActiveWindow(), saver) << "the owner, not the window above it";
    EXPECT_EQ(GetFocus(), saver);
    auto activate = SeenOf(WM_ACTIVATE);
    // The destroyed prompt gets no WM_ACTIVATE of its own; only the owner's is recorded.
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_EQ(activate[0].hwnd, saver);
    EXPECT_EQ(activate[0].wParam, WA_ACTIVE);
    (void)other;
}

TEST_F(Input, MouseMessagesAskTheWindowForItsCursor) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // The return value 1 marks the message as answered with *r as its result; 0 leaves it to the
    // usual handling.
    Recorder().answer = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg != WM_SETCURSOR) return 0;
        SetCursor(0);
        *r = 1;
        return 1;
    };
    // Any nonzero handle will do: it lets the last check tell a hidden cursor from one that was
    // not set at all.
    SetCursor((HCURSOR)0x55);
    HeadlessMouseMove(0, 3, 3);
    HeadlessButton(0, 0, 1);
    Drain();
    auto asks = SeenOf(WM_SETCURSOR);
    // One question for each mouse message; the high word of lParam names the message that caused
    // it.
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].wParam, w);
    EXPECT_EQ(LOWORD(asks[0].lParam), 1) << "in the client area";
    EXPECT_EQ(HIWORD(asks[0].lParam), WM_MOUSEMOVE);
    EXPECT_EQ(HIWORD(asks[1].lParam), WM_LBUTTONDOWN);
    // SetCursor returns the cursor that was set before the call.
    EXPECT_EQ(SetCursor(0), 0) << "the window hid the cursor";
}

TEST_F(Input, KeysGoToTheActiveWindowWithoutFocus) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Giving up the focus does not give up the activation, so the active window is left to receive
    // the keys.
    SetFocus(0);
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetActiveWindow(), w);
    HeadlessKey(0, 'Y', 1);
    Drain();
    auto keys = SeenOf(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].hwnd, w);
}

TEST_F(Input, SetCursorPosMayBeRefusedPerAxis) {
    struct Case {
        int refuseX, refuseY;
        INT expectX, expectY;
    };
    // The cursor starts at 10, 20 and is sent to 11, 21. A refused axis keeps its old value, so
    // refusing x alone gives 10, 21.
    const Case cases[] = {{0, 0, 11, 21}, {1, 0, 10, 21}, {0, 1, 11, 20}, {1, 1, 10, 20}};
    for (const Case& c : cases) {
        HeadlessSetCursor(10, 20);
        HeadlessRefuseCursorWarp(c.refuseX, c.refuseY);
        SetCursorPos(11, 21);
        POINT p;
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.expectX) << c.refuseX << c.refuseY;
        EXPECT_EQ(p.y, c.expectY) << c.refuseX << c.refuseY;
    }
}

TEST_F(Input, ShowingAWindowMovesTheActivation) {
    HWND a = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    EXPECT_EQ(GetActiveWindow(), a);
    auto app = SeenOf(WM_ACTIVATEAPP);
    // The first window to become active activates the whole program, which is announced once.
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].wParam, TRUE);
    Recorder().seen.clear();
    HWND b = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& s : Recorder().seen)
        if (s.message == WM_NCACTIVATE || s.message == WM_ACTIVATE || s.message == WM_ACTIVATEAPP)
            order.push_back({s.hwnd, s.message});
    // Window a gets both its messages before b gets its first, so the old window is done before
    // the new one takes over.
    std::vector<std::pair<HWND, UINT>> expected = {
        {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}};
    EXPECT_EQ(order, expected) << "no WM_ACTIVATEAPP between windows of the program";
}

TEST_F(Input, WindowThatRefusesToBecomeInactiveStaysActive) {
    // Static, so that the lambda can use it without a capture.
    static HWND g_keeper;
    Recorder().answer = [](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
        if (h == g_keeper && msg == WM_NCACTIVATE && wp == 0) {
            *r = 0;
            return 1;
        }
        return 0;
    };
    // No window is protected while the keeper is being created; its handle is known only once
    // MakeWindow returns.
    g_keeper = 0;
    HWND keeper = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, WS_EX_TOPMOST);
    g_keeper = keeper;
    // Showing a window would normally make it active. The keeper answers WM_NCACTIVATE with 0, and
    // that holds the change back.
    HWND other = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    EXPECT_EQ(GetActiveWindow(), keeper);
    EXPECT_EQ(SetActiveWindow(other), keeper);
    EXPECT_EQ(GetActiveWindow(), keeper);

    // once it gives way, the program can lose activation
    g_keeper = 0;
    // The return value is the window that was active before, here the keeper, so it is not 0.
    EXPECT_NE(SetActiveWindow(other), 0);
    EXPECT_EQ(GetActiveWindow(), other);
}

// Must be set before the platform polls, because PollScripted calls through it without a check.
static const Backend* g_realHeadless;
// Kept at file level because PollScripted is handed only the event to fill and no pointer to the
// fixture.
static std::vector<InputEvent> g_pending;
// Queued events go out first, oldest first, with 1 for "an event was filled in". Once the queue is
// empty the real back end is asked, so scripted input goes on working.
static int PollScripted(InputEvent* e) {
    if (g_pending.empty()) return g_realHeadless->pollInput(e);
    *e = g_pending.front();
    g_pending.erase(g_pending.begin());
    return 1;
}

// A back end that is the headless one plus activation events handed in by the test.
class Activation : public Input {
protected:
    void SetUp() override {
        Input::SetUp();
        g_realHeadless = HeadlessBackend();
        // The changes go into a copy, so the headless back end that other tests use stays as it
        // is.
        backend = *g_realHeadless;
        backend.pollInput = PollScripted;
        // The base SetUp has already started the platform on the plain back end; it is shut down
        // before being started again on the copy.
        PlatformShutdown();
        // The configuration is local to SetUp, but the back end it points to is a member and so
        // lives as long as the test.
        PlatformConfig config = {&backend, DISPLAY_MODE_8, 640, 480};
        instance = PlatformInit(&config);
        ASSERT_NE(instance, 0);
        // The restart gives a new instance, so the class is registered again, and anything
        // recorded before it is dropped.
        Recorder() = RecorderState{};
        RegisterRecorderClass(instance);
    }
    // All fields but the kind are zero. Drain makes the platform poll, and that takes the event
    // out of the queue.
    void Send(int kind) {
        InputEvent e = {};
        e.kind = kind;
        g_pending.push_back(e);
        Drain();
    }
    Backend backend;
};

TEST_F(Activation, ProgramLosingAndRegainingActivation) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Recorder().seen.clear();
    Send(INPUT_DEACTIVATE);
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_EQ(GetFocus(), 0);
    // On the way out the window is told first, then the program, and the focus goes last.
    EXPECT_EQ(Messages({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(SeenOf(WM_ACTIVATEAPP)[0].wParam, FALSE);
    EXPECT_EQ(SeenOf(WM_ACTIVATE)[0].wParam, WA_INACTIVE);
    Recorder().seen.clear();
    Send(INPUT_ACTIVATE);
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    // On the way in the program is told before the window, unlike on the way out; the focus still
    // comes last.
    EXPECT_EQ(Messages({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS}),
              (std::vector<UINT>{WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(SeenOf(WM_ACTIVATEAPP)[0].wParam, TRUE);
}

TEST_F(Activation, RefusingWindowKeepsActivationWhenTheProgramLosesIt) {
    Recorder().answer = [](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
        if (msg == WM_NCACTIVATE && wp == 0) {
            *r = 0;
            return 1;
        }
        return 0;
    };
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Recorder().seen.clear();
    Send(INPUT_DEACTIVATE);
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    // The refusal of WM_NCACTIVATE stops everything after it, so neither the window nor the
    // program is told of a loss, and the focus stays as well.
    EXPECT_EQ(Messages({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}), (std::vector<UINT>{WM_NCACTIVATE}));
}

TEST_F(Activation, CloseEventPostsCloseToUnownedTopLevelWindows) {
    HWND a = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND owned = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, a);
    HWND child = MakeWindow(instance, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a);
    // Not visible, yet it is asked to close like a visible window.
    HWND b = MakeWindow(instance, WS_POPUP, 0, 0, 100, 100);
    Recorder().seen.clear();
    Send(INPUT_CLOSE);
    std::vector<HWND> closed;
    for (auto& s : SeenOf(WM_CLOSE)) closed.push_back(s.hwnd);
    // Both lists are sorted because the order in which the windows are asked is not part of the
    // check.
    std::sort(closed.begin(), closed.end());
    std::vector<HWND> expected = {a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(closed, expected);
    // The owned window and the child got no WM_CLOSE; they are destroyed along with a.
    EXPECT_FALSE(IsWindow(a) || IsWindow(owned) || IsWindow(child) || IsWindow(b));
}

// The windowing system's close request is the system menu's Close of the
// same windows: a window whose Close is greyed stays, the others close.
TEST_F(Activation, CloseRequestSendsSystemCloseToUnownedTopLevelWindows) {
    HWND a = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND owned = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, a);
    HWND b = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // The greyed entry does not keep the WM_SYSCOMMAND from b. It is still sent, but its handling
    // then leaves the window open.
    EnableMenuItem(GetSystemMenu(b, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED);
    Recorder().seen.clear();
    Send(INPUT_CLOSEREQUEST);
    std::vector<HWND> asked;
    for (auto& s : SeenOf(WM_SYSCOMMAND)) {
        EXPECT_EQ(s.wParam, (WPARAM)SC_CLOSE);
        asked.push_back(s.hwnd);
    }
    std::sort(asked.begin(), asked.end());
    std::vector<HWND> expected = {a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);
    // The owned window was not asked, but goes when its owner a is closed.
    EXPECT_FALSE(IsWindow(a) || IsWindow(owned));
    EXPECT_TRUE(IsWindow(b));
}

TEST_F(Input, SystemMetricsFollowTheScreen) {
    StartPlatform(800, 600, DISPLAY_MODE_8);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(GetSystemMetrics(SM_PENWINDOWS), 0);
    RECT r;
    GetWindowRect(GetDesktopWindow(), &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
    // The desktop counts as a window but cannot be destroyed by the program.
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
}

TEST_F(Input, ChildGeometryIsRelativeToTheParentsClientArea) {
    HWND parent = MakeWindow(instance, WS_POPUP | WS_VISIBLE | WS_CAPTION, 100, 50, 300, 200);
    HWND child = MakeWindow(instance, WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, parent);
    RECT pc, cr;
    GetClientRect(parent, &pc);
    // A border pixel on each side leaves 300 - 2 = 298 across; downwards the caption takes 18 more
    // rows, which leaves 180.
    EXPECT_EQ(pc.right, 300 - 2);
    EXPECT_EQ(pc.bottom, 200 - 2 - 18);
    GetWindowRect(child, &cr);
    EXPECT_EQ(cr.left, 100 + 1 + 10);
    EXPECT_EQ(cr.top, 50 + 1 + 18 + 20);
    EXPECT_EQ(cr.right - cr.left, 30);
    POINT p = {0, 0};
    // The child has no border, so its client corner is its window corner, 111, 89. Seen from the
    // parent, whose client area begins at 101, 69, that is 10, 20 again, the place it was created
    // at.
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 89);
    ScreenToClient(parent, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    MoveWindow(child, 0, 0, 5, 6, TRUE);
    GetClientRect(child, &cr);
    EXPECT_EQ(cr.right, 5);
    EXPECT_EQ(cr.bottom, 6);
    auto sizes = SeenOf(WM_SIZE);
    EXPECT_EQ(sizes.back().hwnd, child);
    // WM_SIZE carries the client width in the low word and the height in the high word.
    EXPECT_EQ(sizes.back().lParam, MAKELPARAM(5, 6));
    EXPECT_TRUE(IsChild(parent, child));
    EXPECT_FALSE(IsChild(child, parent));
    EXPECT_EQ(GetWindow(parent, GW_CHILD), child);
}

} // namespace
