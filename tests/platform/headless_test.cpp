// The headless back end: the virtual clock, scripted input and callbacks.
#include "recorder.h"
#include "support/harness.h"

namespace {

// Checks a back end whose time is virtual: waiting for a message moves the clock on to the next
// timer, scripted input or callback. A test therefore lays out its script first and then runs a
// message loop. SetUp starts the platform before it registers the recording window class, since
// registration takes the instance. Results are read from the clock, from what GetMessage returns
// and from what the window procedure recorded.
class Headless : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Recorder() = RecorderState{};
        RegisterRecorderClass(instance);
    }
};

std::vector<std::pair<DWORD, int>> g_log; // (clock, who)

// The pointer carries a small integer and is not dereferenced; it is logged with the clock as it
// stands when the callback runs.
void Note(void* who) { g_log.push_back({HeadlessClock(), (int)(intptr_t)who}); }

TEST_F(Headless, CallbacksRunInTimeOrderOnceNothingElseIsDue) {
    g_log.clear();
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    SetTimer(w, 1, 10, nullptr);
    HeadlessAt(25, Note, (void*)2);
    HeadlessAt(10, Note, (void*)1);
    HeadlessAt(25, Note, (void*)3); // same time: in the order scripted
    MSG m;
    std::vector<std::pair<DWORD, int>> events;
    // The clock is tested before the next fetch. After the timer at 20 the loop goes on,
    // GetMessage moves the clock to 30 for the third tick, and the test then fails and ends the
    // loop.
    while (HeadlessClock() < 30 && GetMessage(&m, 0, 0, 0)) {
        if (m.message == WM_TIMER) {
            // At 10 the log must still be empty although callback 1 is due at 10 too; at 20 its
            // last entry is 10, and at 30 it is 25.
            events.push_back({HeadlessClock(), 0});
            // what the callback at 10 sees must come after this timer
            EXPECT_TRUE(g_log.empty() || g_log.back().first < HeadlessClock());
        }
        DispatchMessage(&m);
    }
    std::vector<std::pair<DWORD, int>> expected = {{10, 1}, {25, 2}, {25, 3}};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(events, (std::vector<std::pair<DWORD, int>>{{10, 0}, {20, 0}, {30, 0}}));
}

void PostFromCallback(void* window) { PostMessage((HWND)(uintptr_t)window, WM_USER + 3, 0, 0); }

TEST_F(Headless, CallbackMayPostAndTheMessageComesAtThatTime) {
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HeadlessAt(40, PostFromCallback, (void*)(uintptr_t)w);
    MSG m;
    // No timer or input is set up, so it is the callback that brings the clock to 40.
    while (GetMessage(&m, 0, 0, 0)) {
        DispatchMessage(&m);
        if (m.message == WM_USER + 3) break;
    }
    EXPECT_EQ(m.message, (UINT)(WM_USER + 3));
    EXPECT_EQ(m.time, 40u);
    EXPECT_EQ(HeadlessClock(), 40u);
}

TEST_F(Headless, ScriptedInputArrivesAtItsTimeInOrder) {
    MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    HeadlessSetCursor(5, 5);
    // The calls are out of time order. Delivery goes by time, and the two keys at 30 keep the
    // order of their calls, 'B' before 'C'.
    HeadlessKey(30, 'B', 1);
    HeadlessMouseMove(10, 100, 200);
    HeadlessKey(30, 'C', 1);
    HeadlessButton(20, 0, 1);
    MSG m;
    std::vector<std::pair<DWORD, UINT>> got;
    while (GetMessage(&m, 0, 0, 0)) {
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONDOWN || m.message == WM_KEYDOWN)
            got.push_back({m.time, m.message});
        DispatchMessage(&m);
    }
    std::vector<std::pair<DWORD, UINT>> expected = {
        {10, WM_MOUSEMOVE}, {20, WM_LBUTTONDOWN}, {30, WM_KEYDOWN}, {30, WM_KEYDOWN}};
    EXPECT_EQ(got, expected);
    auto keys = SeenOf(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].wParam, 'B');
    EXPECT_EQ(keys[1].wParam, 'C');
    auto press = SeenOf(WM_LBUTTONDOWN);
    ASSERT_EQ(press.size(), 1u);
    EXPECT_EQ(press[0].lParam, MAKELPARAM(100, 200)) << "the button acts where the pointer is";
}

TEST_F(Headless, CursorStartsWhereTheScriptPutsIt) {
    HeadlessSetCursor(620, 470);
    StartPlatform(640, 480, DISPLAY_MODE_8); // resets the script: the cursor is at 0, 0 again
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    HeadlessSetCursor(620, 470);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 620);
    EXPECT_EQ(p.y, 470);
}

TEST_F(Headless, WaitWithNothingPossibleReportsSo) {
    const Backend* b = HeadlessBackend();
    // The second argument tells whether the first is a deadline. With no deadline and an empty
    // script, wait returns 0 and leaves the clock alone.
    EXPECT_EQ(b->wait(0, 0), 0);
    EXPECT_EQ(HeadlessClock(), 0u);
    EXPECT_EQ(b->wait(15, 1), 1);
    EXPECT_EQ(HeadlessClock(), 15u);
    HeadlessKey(20, 'A', 1);
    EXPECT_EQ(b->wait(100, 1), 1);
    EXPECT_EQ(HeadlessClock(), 20u) << "the scripted key comes first";
    EXPECT_EQ(b->wait(10, 1), 1);
    EXPECT_EQ(HeadlessClock(), 20u) << "a deadline in the past does not move the clock back";
}

TEST_F(Headless, ClockStartIsSettable) {
    // The timer is set after this and counts from the new time, so its first tick is at 123456 +
    // 1.
    HeadlessSetClock(123456);
    EXPECT_EQ(GetTickCount(), 123456u);
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    SetTimer(w, 1, 1, nullptr);
    MSG m;
    while (GetMessage(&m, 0, 0, 0) && m.message != WM_TIMER) DispatchMessage(&m);
    EXPECT_EQ(m.time, 123457u);
}

// A whole scripted run, twice from the same start, gives the same messages
// at the same virtual times.
std::vector<Seen> ScriptedRun(HINSTANCE instance) {
    Recorder() = RecorderState{};
    // The key press ends the run: it posts WM_CLOSE, whose default handling destroys the window,
    // and WM_DESTROY then posts the quit that makes GetMessage return 0.
    Recorder().answer = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (msg == WM_KEYDOWN) PostMessage(h, WM_CLOSE, 0, 0);
        if (msg == WM_DESTROY) PostQuitMessage(0);
        return 0;
    };
    HWND w = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    // 91 is 13 * 7, so a tick falls due at the same time as the key, and the order of the two must
    // also be the same in both runs.
    SetTimer(w, 0, 7, nullptr);
    HeadlessMouseMove(33, 10, 10);
    HeadlessButton(58, 1, 1);
    HeadlessKey(91, VK_SPACE, 1);
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return Recorder().seen;
}

TEST_F(Headless, SameScriptSameRun) {
    std::vector<Seen> first = ScriptedRun(instance);
    // The second run needs the clock back at 0 and an empty script; the restart gives both, and
    // the window class has to be registered anew.
    StartPlatform(640, 480, DISPLAY_MODE_8);
    RegisterRecorderClass(instance);
    std::vector<Seen> second = ScriptedRun(instance);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(first[i].message, second[i].message) << i;
        EXPECT_EQ(first[i].time, second[i].time) << i;
        EXPECT_EQ(first[i].wParam, second[i].wParam) << i;
        EXPECT_EQ(first[i].lParam, second[i].lParam) << i;
    }
    EXPECT_EQ(HeadlessClock(), 91u);
}

} // namespace
