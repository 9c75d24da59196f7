// The message queue: fetch order, creation and destruction, the default
// window procedure and key translation.
#include <algorithm>

#include "platform/display.h"
#include "recorder.h"
#include "support/harness.h"

namespace {

// Drives the message layer by script: each test makes windows whose procedure records what it
// receives, then feeds it posts, timers, keys and clock steps. HeadlessKey takes a due time, a key
// and a down flag, and a fetch sees the key once the clock has reached that time. The recorder's
// answer hook can step in for the default handling: returning 1 makes *r the procedure's result,
// returning 0 lets the message go on. Tests that check an exact order first drain or clear what
// creation produced, since creating and showing a window sends messages of its own.
class Messages_ : public RecorderTest {};

TEST_F(Messages_, FetchOrderIsPostedThenInputThenPaintThenTimer) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_NE(w, 0);
    Drain(); // the first WM_PAINT
    ASSERT_NE(SetTimer(w, 9, 5, nullptr), 0u);
    HeadlessKey(5, 'K', 1);
    InvalidateRect(w, nullptr, FALSE);
    HeadlessSetClock(5); // timer and key are both due now
    // The calls run timer, key, paint, post, and the expected fetch is post, key, paint, timer.
    // The order can therefore come only from the kind of each message, not from the order in which
    // the sources were set up.
    PostMessage(w, WM_USER + 1, 0, 0);

    std::vector<UINT> order;
    MSG m;
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
        order.push_back(m.message);
        // The paint has to be dispatched, because WM_PAINT stays due until the window's invalid
        // area is validated. Without this the fourth fetch would give another WM_PAINT in place of
        // the timer.
        DispatchMessage(&m);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
    EXPECT_EQ(HeadlessClock(), 5u) << "nothing waited while messages were due";
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages_, QuitComesAfterPostedMessagesAndEndsGetMessage) {
    HWND w = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    PostMessage(w, WM_USER, 0, 0);
    // The quit is requested between two posts, yet both posts are fetched before it. It acts as a
    // pending state that shows once the posted messages are gone, not as an entry with a place in
    // the queue.
    PostQuitMessage(3);
    PostMessage(w, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER);
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, (UINT)(WM_USER + 1));
    // GetMessage answers 0 for WM_QUIT but still fills m, so the exit code 3 can be read from
    // wParam afterwards.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
}

TEST_F(Messages_, MessageFilterLeavesOtherMessagesQueued) {
    HWND a = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    HWND b = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER, 2, 0);
    PostMessage(b, WM_USER + 5, 3, 0);
    MSG m;
    // The filter on b passes over a's older message, so wParam 2 arrives before 1.
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2);
    // With the lowest and highest message equal, the range lets exactly one message number
    // through, for whichever window it was posted to.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3);
    // PM_NOREMOVE leaves the message in place, so the next call fetches the same one, wParam 1,
    // and the queue is empty only after that.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages_, CreateSendsNcCreateAndCreateWithTheCreationRecord) {
    struct Got {
        int calls = 0;
        CREATESTRUCT cs = {};
    } got;
    // The lambda captures nothing, so it can't name the local got. It reaches it through this
    // static pointer, which is set on each run because got is a new object each time.
    static Got* g;
    g = &got;
    Recorder().answer = [](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT*) {
        if (msg == WM_CREATE) {
            CREATESTRUCT* cs = (CREATESTRUCT*)FarPointerGet(lp);
            // The record is copied whole while WM_CREATE is being handled, so the checks below
            // don't depend on it still existing once CreateWindowEx has returned.
            if (cs) g->cs = *cs;
            g->calls++;
        }
        return 0;
    };
    int token = 42;
    HWND w = CreateWindowEx(WS_EX_TOPMOST, "Recorder", "Title", WS_POPUP, 3, 4, 50, 60, 0, 0, instance, &token);
    ASSERT_NE(w, 0);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.cs.lpCreateParams, &token);
    EXPECT_EQ(got.cs.x, 3);
    EXPECT_EQ(got.cs.y, 4);
    EXPECT_EQ(got.cs.cx, 50);
    EXPECT_EQ(got.cs.cy, 60);
    EXPECT_EQ(got.cs.dwExStyle, WS_EX_TOPMOST);
    EXPECT_EQ(got.cs.style, (LONG)WS_POPUP);
    // WM_SIZE and WM_MOVE are expected after WM_CREATE even though the window is made without
    // WS_VISIBLE.
    auto order = Messages({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE});
    EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    char text[16];
    // The length excludes the terminator: "Title" gives 5 while six bytes of text are filled.
    EXPECT_EQ(GetWindowText(w, text, sizeof text), 5);
    EXPECT_STREQ(text, "Title");
    EXPECT_EQ(GetWindowWord(w, GWW_HINSTANCE), instance);
}

TEST_F(Messages_, CreateAnsweredWithMinusOneRefusesTheWindow) {
    // Returning 1 makes the -1 in *r the answer to WM_CREATE. Every other message returns 0 and is
    // handled as usual, including the two that take the window down.
    Recorder().answer = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg != WM_CREATE) return 0;
        *r = -1;
        return 1;
    };
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, WS_EX_TOPMOST);
    EXPECT_EQ(w, 0);
    ASSERT_FALSE(Recorder().seen.empty());
    // CreateWindowEx gives back 0, so the handle the window had for a while is taken from the
    // first message the recorder saw.
    HWND made = Recorder().seen.front().hwnd;
    EXPECT_FALSE(IsWindow(made));
    // WM_ERASEBKGND and WM_SHOWWINDOW are in the list so that they would turn up if sent. The
    // window asked for WS_VISIBLE, and their absence shows that the refusal came before any
    // showing.
    auto after = Messages({WM_CREATE, WM_DESTROY, WM_NCDESTROY, WM_ERASEBKGND, WM_SHOWWINDOW});
    EXPECT_EQ(after, (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY})) << "never shown, then gone";
    EXPECT_EQ(GetActiveWindow(), 0);
}

TEST_F(Messages_, NcCreateAnsweredWithZeroRefusesTheWindow) {
    Recorder().answer = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg != WM_NCCREATE) return 0;
        *r = 0;
        return 1;
    };
    EXPECT_EQ(MakeWindow(instance, WS_POPUP, 0, 0, 10, 10), 0);
    // A refusal at WM_NCCREATE stops the creation one step earlier than -1 from WM_CREATE does:
    // WM_CREATE is not sent at all.
    EXPECT_TRUE(SeenOf(WM_CREATE).empty());
}

TEST_F(Messages_, CloseDestroysAndTheQuitPostedOnDestroyEndsTheLoop) {
    Recorder().answer = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_DESTROY) PostQuitMessage(0);
        return 0;
    };
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    ASSERT_NE(w, 0);
    SetTimer(w, 1, 1, nullptr);
    HeadlessKey(20, VK_ESCAPE, 1);
    // the window closes itself on the key, as the saver does
    Recorder().answer = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        // The key posts WM_CLOSE, the default handling of that destroys the window, and WM_DESTROY
        // posts the quit that makes GetMessage return 0. Each step depends on the one before, so a
        // break in the chain leaves the loop running.
        if (msg == WM_KEYDOWN) PostMessage(h, WM_CLOSE, 0, 0);
        if (msg == WM_DESTROY) PostQuitMessage(0);
        return 0;
    };
    MSG m;
    int timers = 0, rounds = 0;
    // The limit of 1000 rounds ends the loop if no quit arrives, since the 1 ms timer would go on
    // supplying messages. The normal run takes far fewer.
    while (GetMessage(&m, 0, 0, 0) && rounds++ < 1000) {
        if (m.message == WM_TIMER) timers++;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 0);
    EXPECT_FALSE(IsWindow(w));
    // one WM_TIMER at each of 1..19 ms; at 20 ms the key comes before the timer and closes
    EXPECT_EQ(timers, 19);
    EXPECT_EQ(HeadlessClock(), 20u);
    EXPECT_FALSE(KillTimer(w, 1)) << "the window's timer went with it";
}

TEST_F(Messages_, DestroyTakesOwnedWindowsFirstAndChildrenAfterTheirParentsDestroy) {
    HWND parent = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = MakeWindow(instance, WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent);
    // The same parent argument gives a child with WS_CHILD and an owned window with WS_POPUP,
    // which is why the links are checked through different calls.
    HWND owned = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 20, 20, 50, 50, parent);
    ASSERT_TRUE(parent && child && owned);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), parent);
    EXPECT_EQ(GetWindowWord(owned, GWW_HWNDPARENT), parent);
    // Focus, capture and a timer are all given to the child, so the checks at the end show that
    // destroying the parent also releases what its descendants held.
    SetFocus(child);
    SetCapture(child);
    SetTimer(child, 4, 10, nullptr);
    Recorder().seen.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& s : Recorder().seen)
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.push_back({s.hwnd, s.message});
    // The owned window is finished completely before the parent hears WM_DESTROY. The child's two
    // messages fall between the parent's WM_DESTROY and WM_NCDESTROY, so a parent can still use
    // its children while handling the first.
    std::vector<std::pair<HWND, UINT>> expected = {{owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {parent, WM_DESTROY},
                                                   {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(parent) || IsWindow(child) || IsWindow(owned));
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_FALSE(KillTimer(child, 4));
}

TEST_F(Messages_, DestroyDropsTheWindowsQueuedMessages) {
    HWND a = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    HWND b = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    PostMessage(a, WM_USER, 0, 0);
    PostMessage(b, WM_USER, 0, 0);
    DestroyWindow(a);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0)) << "no posting to a window that is gone";
}

TEST_F(Messages_, DefaultProcedure) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    EXPECT_EQ(DefWindowProc(w, WM_NCACTIVATE, FALSE, 0), 1);
    EXPECT_EQ(DefWindowProc(w, WM_USER + 77, 1, 2), 0);
    EXPECT_EQ(DefWindowProc(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_TRUE(IsWindow(w));
    // Nothing is fetched between this call and the check below, so WM_CLOSE and WM_DESTROY must
    // have been sent within the call rather than posted.
    EXPECT_EQ(DefWindowProc(w, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(Messages({WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Messages_, AltF4BecomesSystemCloseThroughTheDefaultProcedure) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    ASSERT_EQ(GetFocus(), w);
    HeadlessKey(0, VK_MENU, 1);
    HeadlessKey(0, VK_F4, 1);
    Drain();
    auto keys = SeenOf(WM_SYSKEYDOWN);
    // The Alt key is itself a system key-down, so there are two: VK_MENU first, then VK_F4 at
    // index 1.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].wParam, VK_F4);
    auto commands = SeenOf(WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, SC_CLOSE);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Messages_, FirstShowErasesWithTheClassBrush) {
    // The class name is already taken, so it has to be freed before it can be registered again
    // with a brush.
    UnregisterClass("Recorder", instance);
    RegisterRecorderClass(instance, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 10, 20, 30, 40);
    ASSERT_NE(w, 0);
    EXPECT_EQ(SeenOf(WM_ERASEBKGND).size(), 1u);
    EXPECT_EQ(DisplayPixel(10, 20), 0xFFFFFFu);
    // A 30 by 40 window at (10, 20) covers x 10 to 39 and y 20 to 59, so this is its last pixel,
    // and the two checks below look one step past its right and bottom edges.
    EXPECT_EQ(DisplayPixel(39, 59), 0xFFFFFFu);
    EXPECT_NE(DisplayPixel(40, 20), 0xFFFFFFu) << "outside the window";
    EXPECT_NE(DisplayPixel(10, 60), 0xFFFFFFu);
    // hiding and showing again does not erase at once; the paint does
    ShowWindow(w, SW_HIDE);
    ShowWindow(w, SW_SHOW);
    EXPECT_EQ(SeenOf(WM_ERASEBKGND).size(), 1u);
    Drain();
    EXPECT_EQ(SeenOf(WM_ERASEBKGND).size(), 2u);
    EXPECT_FALSE(SeenOf(WM_PAINT).empty());
}

TEST_F(Messages_, HiddenWindowIsNotErasedUntilShown) {
    HWND w = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    EXPECT_TRUE(SeenOf(WM_ERASEBKGND).empty());
    EXPECT_FALSE(IsWindowVisible(w));
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_EQ(SeenOf(WM_ERASEBKGND).size(), 1u);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), w) << "the first window shown is activated";
    EXPECT_EQ(GetFocus(), w);
}

TEST_F(Messages_, PaintComesOnceUntilInvalidatedAgain) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    Drain();
    size_t paints = SeenOf(WM_PAINT).size();
    EXPECT_EQ(paints, 1u);
    Drain();
    EXPECT_EQ(SeenOf(WM_PAINT).size(), 1u);
    RECT r = {2, 2, 4, 4};
    InvalidateRect(w, &r, TRUE);
    MSG m;
    // The message is fetched but not dispatched, so the recorder doesn't paint. The test makes the
    // BeginPaint and EndPaint calls itself and can look at rcPaint; they also validate the area,
    // so the last peek finds nothing.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_PAINT);
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(w, &ps), 0);
    EXPECT_EQ(ps.rcPaint.left, 2);
    EXPECT_EQ(ps.rcPaint.bottom, 4);
    EndPaint(w, &ps);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

// One keystroke with its modifiers and the character that TranslateMessage should make of it.
struct CharCase {
    std::vector<WORD> held; // pressed before the key, in order
    WORD vk;
    int expected; // 0: no character
};

TEST_F(Messages_, TranslateMessageGivesUsLayoutCharacters) {
    const CharCase cases[] = {
        {{}, 'A', 'a'},          {{VK_SHIFT}, 'A', 'A'},  {{}, '1', '1'},
        {{VK_SHIFT}, '1', '!'},  {{VK_SHIFT}, '0', ')'},  {{}, VK_SPACE, ' '},
        {{}, VK_RETURN, '\r'},   {{}, VK_BACK, 8},        {{}, 0xBD, '-'},
        {{VK_SHIFT}, 0xBD, '_'}, {{VK_SHIFT}, 0xDE, '"'}, {{}, VK_F1, 0},
        {{}, VK_LEFT, 0},        {{VK_CONTROL}, 'C', 3},  {{}, VK_NUMPAD0 + 7, '7'},
    };
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    ASSERT_EQ(GetFocus(), w);
    DWORD t = 1;
    for (const CharCase& c : cases) {
        Recorder().seen.clear();
        // All of a case's events share the time t, so their order rests on the order of these
        // calls: modifiers down, key down, key up, modifiers up in reverse. The releases keep a
        // held Shift or Control from leaking into the next case.
        for (WORD h : c.held) HeadlessKey(t, h, 1);
        HeadlessKey(t, c.vk, 1);
        HeadlessKey(t, c.vk, 0);
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) HeadlessKey(t, *it, 0);
        HeadlessSetClock(t);
        Drain();
        auto chars = SeenOf(WM_CHAR);
        if (c.expected) {
            ASSERT_EQ(chars.size(), 1u) << "key " << c.vk;
            EXPECT_EQ(chars[0].wParam, c.expected) << "key " << c.vk;
            // the character comes right after its key-down
            auto order = Messages({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
            auto pos = std::find(order.begin(), order.end(), (UINT)WM_CHAR);
            // The position must not be the first, or pos - 1 below would step before the start of
            // the list.
            ASSERT_NE(pos, order.begin());
            EXPECT_EQ(*(pos - 1), (UINT)WM_KEYDOWN);
        } else {
            EXPECT_TRUE(chars.empty()) << "key " << c.vk;
        }
        t++;
    }
}

TEST_F(Messages_, CapsLockTogglesLetterCase) {
    MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HeadlessKey(0, VK_CAPITAL, 1);
    HeadlessKey(0, VK_CAPITAL, 0);
    HeadlessKey(0, 'Q', 1);
    HeadlessKey(0, VK_SHIFT, 1);
    // Shift undoes Caps Lock for letters: the first Q, with Caps Lock alone, gives 'Q', and this
    // one gives 'q'.
    HeadlessKey(0, 'Q', 1);
    Drain();
    auto chars = SeenOf(WM_CHAR);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, 'Q');
    EXPECT_EQ(chars[1].wParam, 'q');
    // The low bit of the key state is the toggle, and the high bit, which makes the value
    // negative, means held. Caps Lock was pressed and released, so only its toggle is checked.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "held down";
    EXPECT_EQ(GetKeyState('Z'), 0);
}

TEST_F(Messages_, SendMessageCallsTheProcedureAtOnce) {
    HWND w = MakeWindow(instance, WS_POPUP, 0, 0, 10, 10);
    Recorder().answer = [](HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (msg != WM_USER) return 0;
        *r = wp * 1000 + lp;
        return 1;
    };
    // The hook computes 12 * 1000 + 34 = 12034, and that value comes back through SendMessage. The
    // peek below shows that nothing went through the queue.
    EXPECT_EQ(SendMessage(w, WM_USER, 12, 34), 12034);
    EXPECT_EQ(SendMessage(0x7777, WM_USER, 1, 1), 0) << "no such window";
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages_, HeadlessRunWithNothingLeftEndsInsteadOfHanging) {
    MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HeadlessKey(30, 'A', 1);
    MSG m;
    int got = 0;
    // No timer is set, so after the one key nothing can ever become due. GetMessage moves the
    // clock to 30 for the key, then reports WM_QUIT although no one posted it.
    while (GetMessage(&m, 0, 0, 0)) {
        got++;
        DispatchMessage(&m);
    }
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(HeadlessClock(), 30u);
    EXPECT_EQ(SeenOf(WM_KEYDOWN).size(), 1u);
}

} // namespace
