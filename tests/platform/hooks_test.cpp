// Message-filter hooks and registered window messages.
#include "support/harness.h"

namespace {

// Checks the chain of message-filter hooks and the numbers given to registered window messages.
// Both hook procedures log their calls in g_calls, and the second hands on what it does not
// consume through g_nextOfSecond. That pointer must be set from the result of SetWindowsHook when
// SecondHook is installed. SetUp clears the log and the first hook's answer but leaves
// g_nextOfSecond as it was.
struct HookCall {
    int hook;
    INT code;
    MSG msg;
};
std::vector<HookCall> g_calls;
HOOKPROC g_nextOfSecond = 0;
// A nonzero value makes FirstHook consume the message.
LRESULT g_firstAnswer = 0;

LRESULT FirstHook(INT code, WPARAM wParam, LPARAM lParam) {
    // lParam holds a far pointer number that has to be turned back into an address. The message is
    // copied into the log, and a null pointer is logged as an all-zero message.
    MSG* m = (MSG*)FarPointerGet(lParam);
    g_calls.push_back(HookCall{1, code, m ? *m : MSG{}});
    return g_firstAnswer;
}

// Consumes F1 key-downs in dialogs, hands everything else on.
LRESULT SecondHook(INT code, WPARAM wParam, LPARAM lParam) {
    MSG* m = (MSG*)FarPointerGet(lParam);
    g_calls.push_back(HookCall{2, code, m ? *m : MSG{}});
    if (code == MSGF_DIALOGBOX && m && m->message == WM_KEYDOWN && m->wParam == VK_F1) return 1;
    return DefHookProc(code, wParam, lParam, &g_nextOfSecond);
}

class Hooks : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        g_calls.clear();
        g_firstAnswer = 0;
    }
};

TEST_F(Hooks, CallMsgFilterRunsTheChainNewestFirst) {
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, FirstHook), nullptr) << "no hook before";
    g_nextOfSecond = SetWindowsHook(WH_MSGFILTER, SecondHook);
    EXPECT_EQ(g_nextOfSecond, FirstHook);

    MSG f1 = {0x0123, WM_KEYDOWN, VK_F1, 0, 5, {1, 2}};
    // SecondHook answers 1 without calling DefHookProc, so FirstHook is not reached.
    EXPECT_TRUE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
    ASSERT_EQ(g_calls.size(), 1u) << "consumed by the newest hook";
    EXPECT_EQ(g_calls[0].hook, 2);
    EXPECT_EQ(g_calls[0].msg.hwnd, 0x0123);
    EXPECT_EQ(g_calls[0].msg.wParam, VK_F1);
    EXPECT_EQ(g_calls[0].msg.time, 5u);

    g_calls.clear();
    MSG other = {0x0123, WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
    EXPECT_FALSE(CallMsgFilter(&other, MSGF_DIALOGBOX));
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].hook, 2);
    EXPECT_EQ(g_calls[1].hook, 1);
    EXPECT_EQ(g_calls[1].msg.wParam, VK_F2) << "the same record handed on";

    g_calls.clear();
    g_firstAnswer = 1;
    // SecondHook consumes nothing outside dialogs; the 1 from FirstHook comes back through
    // DefHookProc and SecondHook to the caller.
    EXPECT_TRUE(CallMsgFilter(&other, MSGF_MENU)) << "an answer from further down counts";
    EXPECT_EQ(g_calls.back().code, MSGF_MENU);
}

TEST_F(Hooks, UnhookingTakesTheHookOut) {
    SetWindowsHook(WH_MSGFILTER, FirstHook);
    g_nextOfSecond = SetWindowsHook(WH_MSGFILTER, SecondHook);
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, SecondHook));
    // The hook is no longer in the chain, so taking it out again fails.
    EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, SecondHook));
    MSG f1 = {0x0123, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    EXPECT_FALSE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].hook, 1);
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, FirstHook));
    g_calls.clear();
    EXPECT_FALSE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Hooks, DefHookProcWithoutNextHookReturnsZero) {
    HOOKPROC none = 0;
    EXPECT_EQ(DefHookProc(-1, 0, 0, &none), 0);
    HOOKPROC removed = FirstHook; // never installed
    // The pointer is a valid function, but one that is not in the chain must not be called, which
    // the empty log proves.
    EXPECT_EQ(DefHookProc(0, 0, 0, &removed), 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Hooks, RegisteredMessagesAreCaseInsensitiveAndAbove0xC000) {
    UINT a = RegisterWindowMessage("Screen Saver.Moiray");
    UINT b = RegisterWindowMessage("SCREEN SAVER.MOIRAY");
    UINT c = RegisterWindowMessage("Another");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(a, b);
    EXPECT_GE(c, 0xC000u);
    EXPECT_NE(a, c);
    // Zero means that no number was given.
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

} // namespace
