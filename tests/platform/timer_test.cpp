// Timers under the virtual clock.
#include "recorder.h"
#include "support/harness.h"

namespace {

// Gives each test a visible popup window, an empty queue and an empty log, so that what a test
// fetches or finds recorded comes from its own actions.
class Timers : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Recorder() = RecorderState{};
        RegisterRecorderClass(instance);
        window = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        ASSERT_NE(window, 0);
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        // Creating the window already sent it messages. They are dropped here so that counts from
        // SeenOf start at zero.
        Recorder().seen.clear();
    }
    // GetMessage n times; the clock at each WM_TIMER.
    std::vector<DWORD> TimerTimes(int n) {
        // n limits fetches, not timer messages: any other message uses up a turn and makes the
        // result shorter. Reading the clock before dispatch gives the time of the fetch, whatever
        // the handler does later.
        std::vector<DWORD> times;
        MSG m;
        for (int i = 0; i < n && GetMessage(&m, 0, 0, 0); i++) {
            if (m.message == WM_TIMER) times.push_back(HeadlessClock());
            DispatchMessage(&m);
        }
        return times;
    }
    // Start again on the headless back end with idle timers coalesced to
    // 4 ms, with a fresh window and the clock at 0.
    void RestartCoalescing() {
        // Static because config holds a pointer to it, which must stay valid after this function
        // returns. The copy is taken afresh on each call, so the headless back end itself is left
        // unchanged.
        static Backend coalescing;
        coalescing = *HeadlessBackend();
        coalescing.idleTimerPeriod = 4;
        // The instance and window from SetUp belong to the platform that ends here, so both
        // members are replaced and the class is registered again before a window is made.
        PlatformShutdown();
        PlatformConfig config = {&coalescing, DISPLAY_MODE_8, 640, 480};
        instance = PlatformInit(&config);
        ASSERT_NE(instance, 0);
        RegisterRecorderClass(instance);
        window = MakeWindow(instance, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        HeadlessSetClock(0);
    }
    HWND window = 0;
};

TEST_F(Timers, OneMillisecondTimerFiresOncePerVirtualMillisecond) {
    ASSERT_NE(SetTimer(window, 1, 1, nullptr), 0u);
    std::vector<DWORD> times = TimerTimes(250);
    ASSERT_EQ(times.size(), 250u);
    for (size_t i = 0; i < times.size(); i++) EXPECT_EQ(times[i], (DWORD)(i + 1)) << "tick " << i;
}

TEST_F(Timers, FirstDueOnePeriodAfterSettingThenEveryPeriod) {
    HeadlessSetClock(3);
    SetTimer(window, 7, 10, nullptr);
    // Set at 3 with a period of 10, so the first message is due at 3 + 10 = 13 and not at once.
    EXPECT_EQ(TimerTimes(3), (std::vector<DWORD>{13, 23, 33}));
    auto seen = SeenOf(WM_TIMER);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].hwnd, window);
    EXPECT_EQ(seen[0].wParam, 7);
}

TEST_F(Timers, OverdueTimerGivesOneMessageAndRestartsFromNow) {
    SetTimer(window, 1, 10, nullptr); // due at 10, 20, ...
    HeadlessSetClock(47);             // 10, 20, 30 and 40 have passed
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "at most one pending";
    // The late message was taken at 47, so the next is due at 47 + 10 = 57. Keeping the old grid
    // would have given 50.
    EXPECT_EQ(TimerTimes(1), (std::vector<DWORD>{57}));
}

TEST_F(Timers, TimerThatIsNotOverdueKeepsItsRhythm) {
    SetTimer(window, 1, 10, nullptr);
    HeadlessSetClock(14); // 10 passed, 20 not yet
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    // Fetched at 14, but the next grid point, 10 + 10 = 20, is still ahead, so the timer keeps it
    // instead of moving to 24.
    EXPECT_EQ(TimerTimes(1), (std::vector<DWORD>{20}));
}

TEST_F(Timers, PeekWithoutRemoveLeavesTheTimerDue) {
    SetTimer(window, 1, 5, nullptr);
    HeadlessSetClock(5);
    MSG m;
    // Looking without removing must not reschedule the timer: the second peek still gets the
    // message, and only that removal moves the due time to 10, which leaves the third peek empty.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Timers, TwoTimersInterleaveByDueTime) {
    SetTimer(window, 1, 3, nullptr);
    SetTimer(window, 2, 5, nullptr);
    std::vector<std::pair<DWORD, WPARAM>> got;
    MSG m;
    // Nothing is dispatched here, since the fetch alone moves a timer on. Six messages end at 12,
    // before both timers fall due together at 15, so the order of a tie is not pinned down.
    while (got.size() < 6 && GetMessage(&m, 0, 0, 0))
        if (m.message == WM_TIMER) got.push_back({HeadlessClock(), m.wParam});
    std::vector<std::pair<DWORD, WPARAM>> expected = {{3, 1}, {5, 2}, {6, 1}, {9, 1}, {10, 2}, {12, 1}};
    EXPECT_EQ(got, expected);
}

TEST_F(Timers, SettingAgainRestartsAndKillStops) {
    SetTimer(window, 1, 10, nullptr);
    HeadlessSetClock(6);
    SetTimer(window, 1, 10, nullptr); // now due at 16
    EXPECT_EQ(TimerTimes(1), (std::vector<DWORD>{16}));
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
    MSG m;
    HeadlessSetClock(1000);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Timers, WindowTimerWithIdZeroReturnsAValueThatKillTimerTakes) {
    // The returned value, not the id 0 that was passed in, is what identifies this timer to
    // KillTimer.
    UINT value = SetTimer(window, 0, 1, nullptr);
    EXPECT_NE(value, 0u);
    EXPECT_EQ(TimerTimes(1), (std::vector<DWORD>{1}));
    EXPECT_EQ(SeenOf(WM_TIMER).at(0).wParam, 0) << "the message carries the id given";
    EXPECT_TRUE(KillTimer(window, value));
    MSG m;
    HeadlessSetClock(100);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Timers, WindowStopsItsOwnTimerWhileBeingDestroyed) {
    static UINT g_value;
    static int g_killed;
    // Static storage lets the lambda use these without capturing, and keeps them valid while it
    // stays installed after the test body ends.
    g_value = SetTimer(window, 0, 1, nullptr);
    // Neither TRUE nor FALSE, so a WM_DESTROY that never arrived can be told from a KillTimer that
    // failed.
    g_killed = -1;
    Recorder().answer = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (msg == WM_DESTROY) g_killed = KillTimer(h, g_value);
        // Zero means not answered, so DefWindowProc still handles each message and destruction
        // runs its normal course.
        return 0;
    };
    DestroyWindow(window);
    EXPECT_EQ(g_killed, TRUE);
}

TEST_F(Timers, FetchThatLeavesTimersOutWaitsForWhatItTakes) {
    SetTimer(window, 1, 2, nullptr);
    HeadlessKey(50, 'K', 1);
    MSG m;
    // only keys: the timer's messages are not taken, and the wait goes on to the key
    ASSERT_TRUE(GetMessage(&m, 0, WM_KEYDOWN, WM_KEYUP));
    EXPECT_EQ(m.message, (UINT)WM_KEYDOWN);
    // The timer fell due at 2, but the filter admits only key messages, so the clock runs on to
    // the key at 50.
    EXPECT_EQ(HeadlessClock(), 50u);
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_TIMER) << "the timer was due all along";
}

TEST_F(Timers, FailingTimersReturnZero) {
    PlatformFailTimers(1);
    EXPECT_EQ(SetTimer(window, 1, 1, nullptr), 0u);
    PlatformFailTimers(0);
    EXPECT_NE(SetTimer(window, 1, 1, nullptr), 0u);
    // Failing is switched off again by now, so this zero comes from the window handle alone.
    EXPECT_EQ(SetTimer(0x7777, 1, 1, nullptr), 0u) << "no such window";
}

static int g_procCalls = 0;
static UINT g_procId = 0;
static void CountingProc(HWND, UINT message, UINT id, DWORD) {
    if (message == WM_TIMER) g_procCalls++;
    g_procId = id;
}

TEST_F(Timers, TimerWithProcedureCallsItOnDispatch) {
    // With no window the id passed in is 0, and the returned value is what the procedure receives
    // and KillTimer takes. Three periods of 4 ms put the clock at 12.
    UINT id = SetTimer(0, 0, 4, CountingProc);
    ASSERT_NE(id, 0u);
    TimerTimes(3);
    EXPECT_EQ(g_procCalls, 3);
    EXPECT_EQ(g_procId, id);
    EXPECT_EQ(HeadlessClock(), 12u);
    EXPECT_TRUE(SeenOf(WM_TIMER).empty()) << "no window procedure involved";
    EXPECT_TRUE(KillTimer(0, id));
}

TEST_F(Timers, TickCountIsTheVirtualClockAndWraps) {
    HeadlessSetClock(0xFFFFFFF8u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF8u);
    SetTimer(window, 1, 5, nullptr);
    // 0xFFFFFFF8 + 5 is 0xFFFFFFFD, and 5 more passes 2^32 and leaves 2. A plain "now >= due"
    // comparison would misjudge the timer across the wrap.
    EXPECT_EQ(TimerTimes(2), (std::vector<DWORD>{0xFFFFFFFDu, 2u}));
}

} // namespace

// A back end that coalesces idle timers: a 1 ms timer runs at the idle
// period once nothing has been drawn for 50 ms, and at its own period again
// from the first delivery after something was drawn.
TEST_F(Timers, ShortTimerRunsAtTheIdlePeriodWhileThePictureStandsStill) {
    // A failed ASSERT inside a helper only returns from that helper, so this wrapper is needed to
    // stop the test as well.
    ASSERT_NO_FATAL_FAILURE(RestartCoalescing());
    MSG m;
    ASSERT_NE(SetTimer(window, 1, 1, nullptr), 0u);

    std::vector<DWORD> times;
    int drew = 0;
    while (times.size() < 80 && GetMessage(&m, 0, 0, 0)) {
        if (m.message == WM_TIMER) {
            times.push_back(HeadlessClock());
            // Deliveries then come at 54, 58 and so on to 98 and 102, so 102 is the first to pass
            // this check. The flag keeps it to a single draw.
            if (HeadlessClock() >= 100 && !drew) {
                HDC dc = GetDC(window);
                PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
                ReleaseDC(window, dc);
                drew = 1;
            }
        }
        DispatchMessage(&m);
    }
    // Nothing drawn since the platform started at 0 (the recorder's class has
    // no background to erase with): every millisecond up to 50, then every
    // 4 ms; the draw at 102 comes after that delivery was rescheduled (106),
    // and from 106 on the timer runs every millisecond again.
    std::vector<DWORD> expected;
    for (DWORD t = 1; t <= 50; t++) expected.push_back(t);
    for (DWORD t = 54; t <= 102; t += 4) expected.push_back(t);
    // The first two loops give 50 + 13 = 63 entries, so this one adds 17, from 106 to 122.
    for (DWORD t = 106; expected.size() < 80; t++) expected.push_back(t);
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < times.size(); i++) EXPECT_EQ(times[i], expected[i]) << "delivery " << i;
}

TEST_F(Timers, IdleCoalescingLeavesLongerTimersAlone) {
    ASSERT_NO_FATAL_FAILURE(RestartCoalescing());
    SetTimer(window, 1, 5, nullptr);
    // Thirty deliveries reach 150 ms with nothing drawn, far beyond the 50 ms after which a 1 ms
    // timer would slow down. A 5 ms period is already longer than the idle period of 4.
    std::vector<DWORD> times = TimerTimes(30);
    ASSERT_EQ(times.size(), 30u);
    for (size_t i = 0; i < times.size(); i++) EXPECT_EQ(times[i], (DWORD)(5 * (i + 1)));
}
