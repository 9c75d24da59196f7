// The help key: F1 in a dialog becomes HelpMessage, posted to the window
// that holds the focused control; everything else goes on unchanged.
#include <vector>

#include "e2e/saver_run.h"

namespace {

// Hands made-up messages straight to the message-filter hook and reads back what it posted, so no
// dialog loop has to run. MakeWindows builds the windows to aim at, Filter offers one message to
// the hook chain, and TakeHelpMessages collects the resulting posts from the queue. The HelpHook
// tests install and remove the hook themselves, while the last test leaves both to a saver run and
// probes the hook from inside and after it.
LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

// A dialog-like window with a control inside a group inside it.
struct Windows {
    HWND dialog, group, control;
};

// The parent chain runs control, group, dialog, and only the dialog lacks WS_CHILD. From these
// three the hook has to climb two, one or no steps to reach the same window.
Windows MakeWindows(HINSTANCE instance) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = instance;
    wc.lpszClassName = "HelpTestWindow";
    RegisterClass(&wc);
    Windows w;
    w.dialog = CreateWindow("HelpTestWindow", "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 200, 100, 0, 0,
                            instance, 0);
    w.group = CreateWindow("HelpTestWindow", "", WS_CHILD | WS_VISIBLE, 5, 5, 150, 60, w.dialog, (HMENU)5, instance, 0);
    w.control =
        CreateWindow("HelpTestWindow", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, w.group, (HMENU)107, instance, 0);
    return w;
}

struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Posted> TakeHelpMessages() {
    std::vector<Posted> got;
    MSG m;
    // Only messages numbered HelpMessage are removed, for whichever window, and others stay
    // queued. The test for 0 matters because PeekMessage takes a range of 0 to 0 as no filter and
    // would empty the whole queue.
    while (HelpMessage != 0 && PeekMessage(&m, 0, HelpMessage, HelpMessage, PM_REMOVE))
        got.push_back({m.hwnd, m.message, m.wParam, m.lParam});
    return got;
}

// Nonzero means that a hook in the chain took the message. The code says which modal loop the
// message pretends to come from.
BOOL Filter(HWND window, UINT message, WPARAM wParam, INT code) {
    MSG m = {};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    return CallMsgFilter(&m, code);
}

class HelpHook : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SaverInstance = instance;
        ResourcesInstall();
    }
};

TEST_F(HelpHook, MessageIsRegisteredUnderTheSectionName) {
    HelpHookInstall(instance);
    EXPECT_NE(HelpMessage, 0);
    // Registering the same string again gives the same number, so equality shows which name the
    // hook registered.
    EXPECT_EQ(HelpMessage, RegisterWindowMessage("Screen Saver.Moiray"));
    EXPECT_STREQ(SaverStrings.sectionName, "Screen Saver.Moiray");
    HelpHookRemove();
}

struct FilterCase {
    const char* what;
    int target; // 0 the control, 1 the group, 2 the dialog, 3 no window
    UINT message;
    WPARAM wParam;
    INT code;
    int consumed; // the hook takes the message and posts HelpMessage to the dialog
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.what; }

class HelpHookFilter : public HelpHook, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(HelpHookFilter, PostsToTheDialogOnlyForF1) {
    const FilterCase& c = GetParam();
    Windows w = MakeWindows(instance);
    HelpHookInstall(instance);
    // Drained after the install, since TakeHelpMessages does nothing while HelpMessage is 0. What
    // is collected after Filter then comes from this case alone.
    TakeHelpMessages();
    HWND targets[] = {w.control, w.group, w.dialog, 0};
    BOOL result = Filter(targets[c.target], c.message, c.wParam, c.code);
    std::vector<Posted> got = TakeHelpMessages();
    if (c.consumed) {
        EXPECT_NE(result, 0) << c.what;
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].window, w.dialog);
        EXPECT_EQ(got[0].wParam, 0);
        EXPECT_EQ(got[0].lParam, 0);
    } else {
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_TRUE(got.empty()) << c.what;
    }
    HelpHookRemove();
}

// Each row that is not consumed differs from the first in one respect: message, key, code or
// window. VK_F1 is 0x70, so the WM_CHAR row carries the same wParam and only the message number
// tells it apart.
const FilterCase FilterCases[] = {
    {"F1 on a control two levels down", 0, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX, 1},
    {"F1 on a control one level down", 1, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX, 1},
    {"F1 on the dialog itself", 2, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX, 1},
    {"F1 released", 0, WM_KEYUP, VK_F1, MSGF_DIALOGBOX, 0},
    {"F2 pressed", 0, WM_KEYDOWN, VK_F2, MSGF_DIALOGBOX, 0},
    {"Enter pressed", 0, WM_KEYDOWN, VK_RETURN, MSGF_DIALOGBOX, 0},
    {"character p (0x70 as a character)", 0, WM_CHAR, 0x70, MSGF_DIALOGBOX, 0},
    {"F1 in a menu", 0, WM_KEYDOWN, VK_F1, MSGF_MENU, 0},
    {"F1 in a scroll bar", 0, WM_KEYDOWN, VK_F1, MSGF_SCROLLBAR, 0},
    {"F1 with no window", 3, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX, 0},
};

INSTANTIATE_TEST_SUITE_P(Messages, HelpHookFilter, ::testing::ValuesIn(FilterCases));

// A hook installed before ours sees what ours hands on, and never the F1 it
// consumes.
std::vector<MSG> EarlierHookSaw;
HOOKPROC EarlierNext;
// Stores the MSG by value, because Filter's own is a local that is gone when the test looks.
// DefHookProc then passes the call on through EarlierNext.
LRESULT EarlierHook(INT code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) {
        const MSG* m = static_cast<const MSG*>(FarPointerGet(lParam));
        if (m) EarlierHookSaw.push_back(*m);
    }
    return DefHookProc(code, wParam, lParam, &EarlierNext);
}

TEST_F(HelpHook, OtherMessagesGoOnToTheEarlierHook) {
    Windows w = MakeWindows(instance);
    // The newest hook is called first, so this one must be installed before HelpHookInstall to
    // stand behind it. Of the three messages below, the F1 press stops at the newer hook, which
    // leaves two.
    EarlierNext = SetWindowsHook(WH_MSGFILTER, EarlierHook);
    HelpHookInstall(instance);
    Filter(w.control, WM_KEYDOWN, VK_F2, MSGF_DIALOGBOX);
    Filter(w.control, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX);
    Filter(w.control, WM_KEYUP, VK_F1, MSGF_DIALOGBOX);
    ASSERT_EQ(EarlierHookSaw.size(), 2u);
    EXPECT_EQ(EarlierHookSaw[0].message, WM_KEYDOWN);
    EXPECT_EQ(EarlierHookSaw[0].wParam, VK_F2);
    EXPECT_EQ(EarlierHookSaw[1].message, WM_KEYUP);
    EXPECT_EQ(EarlierHookSaw[1].wParam, VK_F1);
    HelpHookRemove();
    UnhookWindowsHook(WH_MSGFILTER, EarlierHook);
}

TEST_F(HelpHook, RemovedHookNoLongerConsumes) {
    Windows w = MakeWindows(instance);
    HelpHookInstall(instance);
    HelpHookRemove();
    TakeHelpMessages();
    EXPECT_EQ(Filter(w.control, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX), 0);
    EXPECT_TRUE(TakeHelpMessages().empty());
}

TEST_F(HelpHook, NotInstalledWithoutACallableProcedure) {
    Windows w = MakeWindows(instance);
    PlatformFailProcInstances(1);
    HelpHookInstall(instance);
    PlatformFailProcInstances(0);
    // This result is the telling check: if the failed install left HelpMessage at 0, the list
    // below would be empty anyway.
    EXPECT_EQ(Filter(w.control, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX), 0);
    EXPECT_TRUE(TakeHelpMessages().empty());
    // Called with no hook installed, so removal has to cope with that.
    HelpHookRemove();
}

// SaverMain keeps the hook for the whole run and removes it at the end.
TEST_F(SaverRun, HookSpansTheSaversRun) {
    Windows w = MakeWindows(instance);
    BOOL duringRun = 0;
    size_t postedDuringRun = 0;
    At(20, [&] {
        TakeHelpMessages();
        duringRun = Filter(w.control, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX);
        // Collected within the same probe, before the saver's message loop can fetch and dispatch
        // the post.
        postedDuringRun = TakeHelpMessages().size();
    });
    HeadlessKey(40, VK_SPACE, 1);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_NE(duringRun, 0);
    EXPECT_EQ(postedDuringRun, 1u);
    TakeHelpMessages();
    EXPECT_EQ(Filter(w.control, WM_KEYDOWN, VK_F1, MSGF_DIALOGBOX), 0);
    EXPECT_TRUE(TakeHelpMessages().empty());
}

} // namespace
